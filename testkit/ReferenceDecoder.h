// A decoder written from the rules of the format alone, one pixel at a time
// and as plainly as it can be, to judge the fast decoder of decode/ by. It
// shares no code with it: it builds no palette table, keeps no row geometry
// and reads the body its own way, so that a mistake in one is not repeated in
// the other. It allocates as it likes and is slow; tests only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iff/ImageInfo.h"

namespace vantrel::reference {

// What vantrel::decodePicture promises: every output pixel written once,
// bottom-up (file row r in memory row height - 1 - r), straight alpha.
void decodePicture(const ImageInfo& info, std::uint32_t* pixels);

// What vantrel::premultiplyPixels promises: blue, green and red of each pixel
// scaled by its alpha, rounding as (x + (x >> 8) + 1) >> 8 with
// x = byte * alpha; alpha itself is kept.
void premultiplyPixels(std::uint32_t* pixels, std::size_t count);

}  // namespace vantrel::reference
