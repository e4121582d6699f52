/*
 * Produces repeatable 64-bit numbers from a seed. splitmix() advances the state it is given and
 * returns a scrambled copy; next() applies it to the object's state, and mix_seed() uses it to
 * fold two values into a seed.
 */
#include "devsim/game/seeded.h"

namespace devsim::game {

namespace {

std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::uint64_t mix_seed(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
  std::uint64_t x = seed;
  std::uint64_t h = splitmix(x);
  x ^= a * 0xD6E8FEB86659FD93ull;
  h ^= splitmix(x);
  x ^= b * 0xA0761D6478BD642Full;
  return h ^ splitmix(x);
}

std::uint64_t SeededRandom::next() { return splitmix(state_); }

long long SeededRandom::between(long long lo, long long hi) {
  // An empty or reversed range returns lo without using up a draw.
  if (hi <= lo) return lo;
  auto span = static_cast<std::uint64_t>(hi - lo) + 1;
  return lo + static_cast<long long>(next() % span);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result stays below 1.
double SeededRandom::fraction() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

}  // namespace devsim::game
