#pragma once
// Repeatable chance: every draw comes from the run's seed and a purpose, so the n-th opponent
// looks the same however many taps came before it.
#include <cstdint>

namespace devsim::game {

std::uint64_t mix_seed(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0);

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // Whole number from lo to hi, both included.
  long long between(long long lo, long long hi);
  // Fraction in [0, 1).
  double fraction();

 private:
  std::uint64_t state_;
};

}  // namespace devsim::game
