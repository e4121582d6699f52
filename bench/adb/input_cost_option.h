#pragma once
// --input-cost-ms=N of the tap benchmarks: the start-up cost devsim's `input` is given, in real
// milliseconds. Taken out of argv before Google Benchmark reads the rest.
#include <cstdlib>
#include <string_view>

namespace ravelin::bench {

inline constexpr int DEFAULT_INPUT_COST_MS = 500;

inline int take_input_cost_ms(int& argc, char** argv) {
  constexpr std::string_view OPTION = "--input-cost-ms=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with(OPTION)) continue;
    const int cost = std::atoi(argv[i] + OPTION.size());
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
    return cost;
  }
  return DEFAULT_INPUT_COST_MS;
}

}  // namespace ravelin::bench
