// Copying a rectangle of decoded pixels into a caller's buffer, as
// IWICBitmapSource::CopyPixels promises: rows top-down at the caller's
// stride, the bytes between rows left as they are.
#pragma once

#include <cstdint>

#include "com/Platform.h"
#include "decode/Decoder.h"

struct WICRect;

namespace vantrel::codec {

struct PixelArea {
    std::uint32_t x;
    std::uint32_t y;
    std::uint32_t width;
    std::uint32_t height;
};

// Checks a CopyPixels request against a picture of the given size and gives
// the area to copy (the whole picture for a null rectangle). E_INVALIDARG for
// a null buffer, a rectangle not inside the picture, or a stride shorter than
// one of its rows; WINCODEC_ERR_INSUFFICIENTBUFFER for a buffer that cannot
// hold its rows at that stride.
HRESULT checkPixelRequest(const WICRect* rect, UINT stride, UINT bufferSize, const BYTE* buffer, OutputSize size,
                          PixelArea& area);

// Copies the area from pixels stored bottom-up (as the decoder writes them)
// into buffer, top row first.
void copyPixelArea(const std::uint32_t* bottomUp, OutputSize size, PixelArea area, UINT stride, BYTE* buffer);

}  // namespace vantrel::codec
