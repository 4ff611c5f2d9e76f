// The stored layout of one body row, fixed for the whole picture by its
// width, height, plane count, masking and form type.
#pragma once

#include <cstdint>

#include "iff/ImageInfo.h"

namespace vantrel {

struct RowGeometry {
    std::uint32_t planeRowBytes;  // one plane row: width rounded up to 16 pixels, in bytes
    std::uint32_t bytesPerPixel;  // "PBM " pixel size: 1, 3 or 4
    std::uint32_t rowSize;        // bytes of one stored row after decompression
    std::uint32_t planeStride;    // from plane j of a row to plane j + 1
};

RowGeometry rowGeometry(const ImageInfo& info);

}  // namespace vantrel
