/*
 * Shows a picture at the size its screen mode meant. shownSize multiplies the decoder's output
 * size by the pixel aspect factors. repeatPixels fills that size by widening each stored pixel and
 * copying each row. decodeAsShown decodes at stored size first and then repeats into a second
 * buffer reached through a negative stride, so its result stays bottom-up like decodeToPixels'
 * own.
 */
#include "picture/Aspect.h"

#include <algorithm>

#include "decode/Palette.h"

namespace vantrel::picture {

ShownSize shownSize(const ImageInfo& info) {
    const OutputSize size = outputSize(info);
    const PixelAspect aspect = pixelAspect(info);
    return {size.width * aspect.width, size.height * aspect.height};
}

void repeatPixels(const PixelView& stored, PixelAspect aspect, std::uint32_t* top, std::ptrdiff_t stride) {
    std::uint32_t* to = top;
    for (std::uint32_t y = 0; y < stored.height; ++y) {
        const std::uint32_t* from = stored.row(y);
        std::uint32_t* widened = to;
        for (std::uint32_t x = 0; x < stored.width; ++x) {
            for (unsigned i = 0; i < aspect.width; ++i) *widened++ = from[x];
        }
        const std::size_t rowWords = std::size_t{stored.width} * aspect.width;
        // The widened row is copied aspect.height - 1 more times. With a negative stride the
        // copies land at lower addresses, which are the rows below in a bottom-up buffer.
        for (unsigned i = 1; i < aspect.height; ++i) std::copy(to, to + rowWords, to + stride * i);
        to += stride * aspect.height;
    }
}

bool decodeAsShown(const ImageInfo& info, DecodedPicture& out, std::string& error) {
    const PixelAspect aspect = pixelAspect(info);
    if (aspect.width == 1 && aspect.height == 1) return decodeToPixels(info, out, error);
    DecodedPicture stored;
    if (!decodeToPixels(info, stored, error)) return false;
    out.width = stored.width * aspect.width;
    out.height = stored.height * aspect.height;
    out.words.assign(std::size_t{out.width} * out.height, 0);
    const auto width = static_cast<std::ptrdiff_t>(out.width);
    // Example: 320 x 200 at aspect 1 x 2 gives 320 x 400. The top row starts at word 320 * 399,
    // and each row below it is 320 words earlier.
    repeatPixels(stored.view(), aspect, out.words.data() + width * (out.height - 1), -width);
    return true;
}

}  // namespace vantrel::picture
