/*
 * Compares two lists of pauses within a small tolerance, prints both in full when they differ, and
 * offers helpers that build long expected lists from runs of equal values.
 */
#pragma once
// Comparing the recorded pauses with the expected ones, element by element.
#include <cmath>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace ravelin::testing {

inline ::testing::AssertionResult sleeps_match(const std::vector<double>& actual,
                                               const std::vector<double>& expected) {
  auto show = [](const std::vector<double>& v) {
    std::ostringstream out;
    for (double d : v) out << d << " ";
    return out.str();
  };
  // The size check guards the loop: with unequal lengths it never starts, so expected[i] cannot
  // read past the end.
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i)
    same = std::abs(actual[i] - expected[i]) < 1e-9;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pauses were:   " << show(actual) << "\nexpected:      " << show(expected);
}

// A negative count would become a huge size in the cast; zero gives an empty list.
inline std::vector<double> repeated(double value, int times) {
  return std::vector<double>(static_cast<std::size_t>(times), value);
}

inline std::vector<double> joined(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace ravelin::testing
