/*
 * Checks a CopyPixels request and then copies the area it names. checkPixelRequest must succeed
 * before copyPixelArea runs, because the copy trusts the area, the stride and the buffer size
 * without checking them again. The copy also turns the decoder's bottom-up rows into the top-down
 * rows the caller expects.
 */
#include "codec/PixelCopy.h"

#include <wincodec.h>

namespace vantrel::codec {
namespace {

// Used for both the stored pixels and the caller's buffer, since both hold four bytes per pixel.
constexpr std::uint64_t bytesPerPixel = 4;

// Whether [start, start + length) lies inside [0, limit); done in 64 bits, so
// that no sum of two INTs can wrap.
bool inside(INT start, INT length, std::uint32_t limit) {
    if (start < 0 || length < 0) return false;
    return static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(length) <= limit;
}

}  // namespace

HRESULT checkPixelRequest(const WICRect* rect, UINT stride, UINT bufferSize, const BYTE* buffer, OutputSize size,
                          PixelArea& area) {
    // Set before any return, so the caller gets a defined area even when the request fails.
    area = {0, 0, size.width, size.height};
    if (buffer == nullptr) return E_INVALIDARG;
    if (rect != nullptr) {
        if (!inside(rect->X, rect->Width, size.width) || !inside(rect->Y, rect->Height, size.height)) {
            return E_INVALIDARG;
        }
        area = {static_cast<std::uint32_t>(rect->X), static_cast<std::uint32_t>(rect->Y),
                static_cast<std::uint32_t>(rect->Width), static_cast<std::uint32_t>(rect->Height)};
    }
    // Worked out in 64 bits: a width up to 2^32 times 4 cannot overflow here.
    const std::uint64_t rowBytes = area.width * bytesPerPixel;
    if (stride < rowBytes) return E_INVALIDARG;
    if (area.width == 0 || area.height == 0) return S_OK;  // nothing to copy, nothing to hold
    // The last row needs only its own bytes, not a full stride: 10 pixels wide, 3 rows, stride 48
    // gives 48 * 2 + 40 = 136 bytes.
    const std::uint64_t needed = std::uint64_t{stride} * (area.height - 1) + rowBytes;
    return needed <= bufferSize ? S_OK : WINCODEC_ERR_INSUFFICIENTBUFFER;
}

void copyPixelArea(const std::uint32_t* bottomUp, OutputSize size, PixelArea area, UINT stride, BYTE* buffer) {
    for (std::uint32_t row = 0; row < area.height; ++row) {
        // Flips the row: in a picture 100 high, area row 0 at y 0 is read from stored row 99.
        const std::uint32_t* from = bottomUp + std::size_t{size.height - 1 - (area.y + row)} * size.width + area.x;
        BYTE* to = buffer + std::size_t{stride} * row;
        for (std::uint32_t x = 0; x < area.width; ++x) {
            const std::uint32_t word = from[x];  // bytes blue, green, red, alpha in memory
            // Each byte is written on its own, so the buffer's byte order does not depend on how
            // the caller's bytes are aligned.
            to[4 * x] = static_cast<BYTE>(word);
            to[4 * x + 1] = static_cast<BYTE>(word >> 8);
            to[4 * x + 2] = static_cast<BYTE>(word >> 16);
            to[4 * x + 3] = static_cast<BYTE>(word >> 24);
        }
    }
}

}  // namespace vantrel::codec
