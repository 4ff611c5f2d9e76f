/*
 * Derives one stored body row's byte layout from the picture's width, height, plane count, masking
 * and form type.
 */
#include "decode/Geometry.h"

namespace vantrel {

RowGeometry rowGeometry(const ImageInfo& info) {
    RowGeometry g{};
    // Width rounded up to 16 pixels, in bytes: width 20 gives 35 >> 3 = 4 bytes.
    g.planeRowBytes = ((std::uint32_t{info.width} + 15) >> 3) & ~1u;
    g.bytesPerPixel = (std::uint32_t{info.planeCount} + 7) >> 3;
    switch (info.formType) {
        case FormType::Ilbm:
            // Planes interleave row by row; a mask plane adds one plane row.
            g.rowSize = g.planeRowBytes * (info.planeCount + (info.masking == 1 ? 1u : 0u));
            g.planeStride = g.planeRowBytes;
            break;
        case FormType::Pbm:
            // Chunky bytes padded to even: width 3 at 3 bytes gives 10.
            g.rowSize = (info.width * g.bytesPerPixel + 1) & ~1u;
            g.planeStride = 0;
            break;
        case FormType::Acbm:
            g.rowSize = g.planeRowBytes;
            // Each plane is stored whole, so the next plane lies height plane rows further on.
            g.planeStride = g.planeRowBytes * info.height;
            break;
    }
    return g;
}

}  // namespace vantrel
