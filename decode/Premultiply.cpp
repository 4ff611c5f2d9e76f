/*
 * Premultiplies a decoded picture in place with the row kernels of simdLevel()'s tier, skipping
 * the pass when the record proves every pixel opaque.
 */
#include "decode/Premultiply.h"

#include "decode/Palette.h"
#include "decode/Simd.h"
#include "decode/kernels/Table.h"

namespace vantrel {

void premultiplyPicture(const ImageInfo& info, std::uint32_t* pixels) {
    if (provesOpaque(info)) return;
    // A palette strip counts paletteSize x 1 pixels here, not width x height.
    const OutputSize size = outputSize(info);
    premultiplyPixels(pixels, std::size_t{size.width} * size.height);
}

void premultiplyPixels(std::uint32_t* pixels, std::size_t count) { rowKernels(simdLevel()).premultiply(pixels, count); }

}  // namespace vantrel
