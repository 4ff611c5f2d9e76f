// A picture read from a stream for the codec's objects: the stream's bytes in
// one process-heap block, parsed in place.
#pragma once

#include "com/StreamReading.h"
#include "decode/Decoder.h"
#include "iff/ImageInfo.h"

namespace vantrel::codec {

struct Picture {
    StreamBytes bytes;  // what info points into
    ImageInfo info;
    OutputSize size;    // never 0 wide once accepted
};

// Reads the stream from where it stands to its end and parses it. On
// failure nothing is held: the stream's own error or the reader's, or
// notPicture when the bytes are no picture with at least one pixel.
HRESULT readPicture(IStream* stream, Picture& picture, HRESULT notPicture);

void freePicture(Picture& picture);

// What a picture tells of itself without being decoded.
struct PictureFacts {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitDepth;  // planes per pixel: 1 to 8, 24 or 32; 24 for a colour strip
};
PictureFacts pictureFacts(const Picture& picture);

}  // namespace vantrel::codec
