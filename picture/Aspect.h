// Pictures in their true proportions: each stored pixel repeated by the
// pixel aspect of the screen mode it was made for (iff/PixelAspect.h), with
// no new colours. Image viewers show pictures this way; the command line's
// convert keeps the stored pixels unless asked.
#pragma once

#include <cstdint>
#include <string>

#include "iff/ImageInfo.h"
#include "iff/PixelAspect.h"
#include "picture/Picture.h"

namespace vantrel::picture {

struct ShownSize {
    std::uint32_t width;
    std::uint32_t height;
};

// The size the picture is meant to be seen at: its stored size times its
// aspect factors. 0 x 0 for a colour map without entries.
ShownSize shownSize(const ImageInfo& info);

// Writes the stored rows into the rows at top (stride words from one row to
// the one below; negative for bottom-up memory), each pixel aspect.width
// times across and each row aspect.height times down.
void repeatPixels(const PixelView& stored, PixelAspect aspect, std::uint32_t* top, std::ptrdiff_t stride);

// Decodes the picture at its shown size, rows bottom-up as decodeToPixels
// gives them; a picture with square pixels is decodeToPixels' own result.
bool decodeAsShown(const ImageInfo& info, DecodedPicture& out, std::string& error);

}  // namespace vantrel::picture
