/*
 * Turns the library's bottom-up decode into a top-down picture, then enlarges it by the pixel
 * aspect with plain index arithmetic. shownPixels chains the two steps: storedPixels decodes and
 * reverses the rows, and repeatEachPixel repeats each pixel across and down.
 */
#include "testkit/ShownPixels.h"

#include "decode/Decoder.h"
#include "decode/Palette.h"
#include "iff/PixelAspect.h"

namespace vantrel::test {

ShownPixels storedPixels(const ImageInfo& info) {
    ShownPixels out;
    const OutputSize size = outputSize(info);
    if (size.width == 0 || size.height == 0) return out;
    std::vector<std::uint32_t> bottomUp(std::size_t{size.width} * size.height);
    decodePicture(info, bottomUp.data());
    out.width = size.width;
    out.height = size.height;
    // The last memory row comes first, so the file's top row leads the output.
    for (std::uint32_t y = size.height; y-- > 0;) {
        const auto row = bottomUp.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * size.width);
        out.words.insert(out.words.end(), row, row + size.width);
    }
    return out;
}

ShownPixels repeatEachPixel(const ShownPixels& stored, unsigned across, unsigned down) {
    ShownPixels out;
    out.width = stored.width * across;
    out.height = stored.height * down;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            // Each output pixel maps back to the stored one by integer division. With across 2,
            // output x 5 reads stored x 2.
            out.words.push_back(stored.words[std::size_t{y / down} * stored.width + x / across]);
        }
    }
    return out;
}

ShownPixels shownPixels(const ImageInfo& info) {
    const PixelAspect aspect = pixelAspect(info);
    return repeatEachPixel(storedPixels(info), aspect.width, aspect.height);
}

}  // namespace vantrel::test
