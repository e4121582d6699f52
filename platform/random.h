#pragma once
// Chance as the program sees it: every random draw goes through a Random, so tests can seed it
// or script it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

namespace ravelin {

class Random {
 public:
  virtual ~Random() = default;
  // A whole number from lo to hi, both ends included.
  virtual std::int64_t uniform_int(std::int64_t lo, std::int64_t hi) = 0;
  // A fraction between lo and hi.
  virtual double uniform_real(double lo, double hi) = 0;
};

// Mersenne twister behind a mutex: callable from any thread.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(std::uint64_t seed);
  std::int64_t uniform_int(std::int64_t lo, std::int64_t hi) override;
  double uniform_real(double lo, double hi) override;

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

// Seeded from the operating system's random device.
std::shared_ptr<Random> system_random();

}  // namespace ravelin
