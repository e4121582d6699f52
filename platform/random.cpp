/*
 * Draws numbers from one Mersenne twister, taking the lock for each draw because a draw changes
 * the engine's state.
 */
#include "platform/random.h"

namespace ravelin {

SeededRandom::SeededRandom(std::uint64_t seed) : engine_(seed) {}

std::int64_t SeededRandom::uniform_int(std::int64_t lo, std::int64_t hi) {
  std::lock_guard lock(mutex_);
  return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
}

double SeededRandom::uniform_real(double lo, double hi) {
  std::lock_guard lock(mutex_);
  // Equal ends need no draw, so the engine's state stays as it was.
  if (lo == hi) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(engine_);
}

std::shared_ptr<Random> system_random() {
  static const std::shared_ptr<Random> random = [] {
    std::random_device device;
    // Two 32-bit draws fill the upper and lower halves of the 64-bit seed.
    std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return std::make_shared<SeededRandom>(seed);
  }();
  return random;
}

}  // namespace ravelin
