// The shape of a picture's pixels on the screen it was made for. Amiga screen
// modes did not have square pixels: a low-resolution interlaced pixel is about
// twice as wide as tall, a high-resolution one twice as tall as wide. Viewers
// repeat each pixel by these whole factors to show the picture as it was seen.
#pragma once

#include <cstdint>

#include "iff/ImageInfo.h"

namespace vantrel {

enum class AspectSource : std::uint8_t {
    DisplayMode,  // the "CAMG" word's resolution and interlace bits
    Header,       // the "BMHD" header's x and y aspect fields, clearly 2:1 or 1:2
    None,         // neither says anything: square
};

struct PixelAspect {
    std::uint8_t width;   // each stored pixel is shown width x height pixels
    std::uint8_t height;
    AspectSource source;
    std::uint8_t horizontalResolution;  // DisplayMode only: 1 low, 2 high, 4 super-high
    bool interlaced;                    // DisplayMode only
};

// The rule, from the display mode when the file has one ("CAMG"), else from
// the header's fields:
//
//   mode bits (only these count)          horizontal  vertical   aspect
//   none              low resolution       1           1          1:1
//   0x4               low, interlaced      1           2          2:1
//   0x8000            high resolution      2           1          1:2
//   0x8004            high, interlaced     2           2          1:1
//   0x20 (or 0x8020)  super-high           4           1          1:4
//   0x24 (or 0x8024)  super-high, laced    4           2          1:2
//
// A pixel is as wide as its vertical factor and as tall as its horizontal
// one, reduced (2:4 is 1:2). Without a display mode, xAspect:yAspect counts
// only when it is clearly 2:1 or 1:2: x / y, or y / x, within a quarter of 2
// (1.5 to 2.5). Anything else, a zero field included, is 1:1, since many
// programs wrote 10:11 whatever the mode. A palette strip is always 1:1.
PixelAspect pixelAspect(const ImageInfo& info);

}  // namespace vantrel
