// A picture as image viewers must show it: the library's decode, each pixel
// then repeated by the picture's pixel aspect with plain loops, so that the
// viewers' own stretching is held to something written apart from it.
#pragma once

#include <cstdint>
#include <vector>

#include "iff/ImageInfo.h"

namespace vantrel::test {

struct ShownPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> words;  // 0xAARRGGBB, straight alpha, top row first
};

// Empty (0 x 0) when there is nothing to show.
ShownPixels storedPixels(const ImageInfo& info);
ShownPixels shownPixels(const ImageInfo& info);

// Each pixel of the top-down picture repeated across and down.
ShownPixels repeatEachPixel(const ShownPixels& stored, unsigned across, unsigned down);

}  // namespace vantrel::test
