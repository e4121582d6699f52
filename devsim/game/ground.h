#pragma once
// Battlefield ground: grass, dirt and stones whose colours and grain follow a seed. Never
// near-white, so only the game's white lettering is white.
#include <cstdint>

#include <opencv2/core.hpp>

namespace devsim::game {

cv::Mat make_ground(cv::Size size, std::uint64_t seed);

}  // namespace devsim::game
