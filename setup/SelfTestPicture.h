// The picture that `check` draws through the registered handler: small
// enough to carry inside the program, made so that a wrong colour, row order
// or size shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel::setup {

// An "ILBM" file of 16 x 8 pixels, 2 planes, four colours in 4 x 4 squares
// that step one colour to the right on each row of squares.
extern const std::uint8_t kSelfTestPicture[];
extern const std::size_t kSelfTestPictureSize;
inline constexpr long kSelfTestWidth = 16;
inline constexpr long kSelfTestHeight = 8;

// The opaque pixel word 0xAARRGGBB the picture has at (x, y), y = 0 the top.
std::uint32_t selfTestPixel(long x, long y);

}  // namespace vantrel::setup
