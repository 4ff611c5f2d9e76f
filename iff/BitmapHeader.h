// The fields of a "BMHD" (bitmap header) chunk that the parser reads.
#pragma once

#include <cstdint>

#include "iff/ByteOrder.h"

namespace vantrel {

// The data bytes a "BMHD" needs; further bytes are ignored.
constexpr std::uint32_t bitmapHeaderSize = 20;

struct BitmapHeaderFields {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t planes;
    std::uint8_t masking;
    std::uint8_t compression;
    std::uint16_t transparentColor;
    std::uint8_t xAspect;  // the pixel's shape as the writing program saw it
    std::uint8_t yAspect;
};

// Reads the fields from data, which must hold bitmapHeaderSize bytes. The x
// and y position, pad byte and page size are not read.
inline BitmapHeaderFields readBitmapHeader(const std::uint8_t* data) {
    return {readBigEndian16(data), readBigEndian16(data + 2), data[8], data[9], data[10],
            readBigEndian16(data + 12), data[14], data[15]};
}

}  // namespace vantrel
