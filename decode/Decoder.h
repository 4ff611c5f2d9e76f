// The picture decoder: turns a parsed ImageInfo and the bytes it points into
// into 32-bit pixel words 0xAARRGGBB (straight alpha), bottom-up. It makes no
// platform call, allocates nothing and cannot fail.
#pragma once

#include <cstdint>

#include "decode/Palette.h"  // outputSize: how many pixel words a decode writes
#include "iff/ImageInfo.h"

namespace vantrel {

// Straight alpha, or premultiplied as premultiplyPixels would leave it.
enum class Alpha : std::uint8_t { Straight, Premultiplied };

// Writes every one of the outputSize(info) pixel words at pixels exactly once.
// File row r lands in memory row height - 1 - r. info must come from a
// successful parsePicture over bytes that are still readable. Premultiplied
// output is premultiplied row by row as it is decoded.
void decodePicture(const ImageInfo& info, std::uint32_t* pixels, Alpha alpha);
void decodePicture(const ImageInfo& info, std::uint32_t* pixels);

}  // namespace vantrel
