#include "testkit/ReferenceDecoder.h"

#include <vector>

namespace vantrel::reference {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The stored bytes ----

// A byte of the body by its index; the body ends where its size says, and
// every byte past that end reads as 0.
std::uint8_t bodyByte(const ImageInfo& info, std::uint64_t index) {
    return index < info.bodySize ? info.body[index] : 0;
}

// A plane row covers the width rounded up to whole 16-pixel words.
std::uint32_t planeRowLength(const ImageInfo& info) { return 2 * ((std::uint32_t{info.width} + 15) / 16); }

bool hasMaskPlane(const ImageInfo& info) { return info.masking == 1 && info.formType != FormType::Pbm; }

std::uint32_t pixelBytes(const ImageInfo& info) { return info.planeCount <= 8 ? 1 : info.planeCount / 8; }

// The length of one stored row of an "ILBM" (every plane row, the mask's
// last) or a "PBM " (every pixel's bytes, made even).
std::size_t storedRowLength(const ImageInfo& info) {
    if (info.formType == FormType::Ilbm) {
        return std::size_t{planeRowLength(info)} * (info.planeCount + (hasMaskPlane(info) ? 1u : 0u));
    }
    const std::size_t length = std::size_t{info.width} * pixelBytes(info);
    return length % 2 == 0 ? length : length + 1;
}

// Stored rows one after another, as a plain body holds them.
Bytes plainRow(const ImageInfo& info, std::uint32_t row, std::size_t length) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = bodyByte(info, row * std::uint64_t{length} + i);
    return out;
}

// ByteRun1, a row at a time. A run starts only while two body bytes remain
// and the row is not yet full: a control byte n below 128 copies the next
// n + 1 bytes (as many as the body has), 128 is nothing, and any other n
// repeats the next byte 257 - n times. What a run writes past the row's end is
// lost; what the body cannot give is 0.
class PackedBody {
public:
    explicit PackedBody(const ImageInfo& info) : info_(info) {}

    Bytes nextRow(std::size_t length) {
        Bytes out;
        while (info_.bodySize - read_ >= 2 && out.size() < length) {
            const unsigned control = take();
            if (control < 128) {
                for (unsigned n = 0; n <= control && read_ < info_.bodySize; ++n) out.push_back(take());
            } else if (control > 128) {
                out.insert(out.end(), 257 - control, take());
            }
        }
        out.resize(length, 0);
        return out;
    }

private:
    std::uint8_t take() { return info_.body[read_++]; }

    const ImageInfo& info_;
    std::uint32_t read_ = 0;
};

// ---- One pixel's value and visibility ----

unsigned bitOfPixel(std::uint8_t planeByte, std::uint32_t x) { return (planeByte >> (7 - x % 8)) & 1u; }

// The byte of plane j that holds pixel x of file row y. An "ILBM" row holds
// its plane rows one after another; an "ACBM" body holds all rows of plane 0,
// then all rows of plane 1, and so on.
std::uint8_t planeByte(const ImageInfo& info, const Bytes& row, std::uint32_t y, unsigned j, std::uint32_t x) {
    const std::uint64_t planeRow = planeRowLength(info);
    if (info.formType == FormType::Acbm) {
        const std::uint64_t plane = planeRow * info.height;
        return bodyByte(info, j * plane + y * planeRow + x / 8);
    }
    return row[j * planeRow + x / 8];
}

// Plane j gives bit j of the value; a "PBM " pixel is its bytes, big-endian.
std::uint32_t pixelValue(const ImageInfo& info, const Bytes& row, std::uint32_t y, std::uint32_t x) {
    std::uint32_t value = 0;
    if (info.formType == FormType::Pbm) {
        for (std::uint32_t i = 0; i < pixelBytes(info); ++i) value = value << 8 | row[x * pixelBytes(info) + i];
        return value;
    }
    for (unsigned j = 0; j < info.planeCount; ++j) {
        value |= std::uint32_t{bitOfPixel(planeByte(info, row, y, j, x), x)} << j;
    }
    return value;
}

bool visible(const ImageInfo& info, const Bytes& row, std::uint32_t y, std::uint32_t x, std::uint32_t value) {
    if (hasMaskPlane(info)) return bitOfPixel(planeByte(info, row, y, info.planeCount, x), x) == 1;
    return !(info.masking == 2 && value == info.transparentColor);
}

// ---- Colours ----

std::uint32_t opaque(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::uint32_t colourMapEntry(const ImageInfo& info, std::uint32_t index) {
    const std::uint8_t* rgb = info.palette + 3 * std::size_t{index};
    return opaque(rgb[0], rgb[1], rgb[2]);
}

// Colour index as the colour map gives it in this mode, before any line
// palette; an index the mode takes no colour for shows 0.
std::uint32_t colourMapColour(const ImageInfo& info, std::uint32_t index) {
    switch (info.pixelMode) {
        case PixelMode::Indexed: return index < info.paletteSize ? colourMapEntry(info, index) : 0;
        case PixelMode::Ham6: return index < 16 ? colourMapEntry(info, index) : 0;
        case PixelMode::Ham8: return index < 64 ? colourMapEntry(info, index) : 0;
        case PixelMode::HalfBrite: {
            if (index < 32) return colourMapEntry(info, index);
            if (index >= 64) return 0;
            const std::uint8_t* rgb = info.palette + 3 * std::size_t{index - 32};
            return opaque(rgb[0] / 2u, rgb[1] / 2u, rgb[2] / 2u);  // Extra Half-Brite
        }
        default: return 0;
    }
}

// A line palette word 0x0RGB, each 4-bit level repeated in both halves of its byte.
std::uint32_t linePaletteColour(const std::uint8_t* linePalette, std::uint32_t index) {
    const unsigned word = unsigned{linePalette[2 * index]} << 8 | linePalette[2 * index + 1];
    return opaque(((word >> 8) & 0xF) * 17, ((word >> 4) & 0xF) * 17, (word & 0xF) * 17);
}

// Which stored line palette each file row shows, or null. With a palette for
// every row each row has its own; with fewer, the palettes go to pairs of
// rows counted from the bottom, so a row at an odd memory row (height - 1 - y)
// shares the next row's palette. Rows past the last stored palette keep it.
std::vector<const std::uint8_t*> linePaletteOfEachRow(const ImageInfo& info) {
    std::vector<const std::uint8_t*> rows(info.height, nullptr);
    const std::uint32_t count = info.linePalettes != nullptr ? info.linePaletteCount : 0;
    std::uint32_t next = 0;
    for (std::uint32_t y = 0; y < info.height && count != 0; ++y) {
        rows[y] = info.linePalettes + 32 * std::size_t{next < count ? next : count - 1};
        const bool paired = count < info.height && (info.height - 1 - y) % 2 == 1;
        if (!paired) ++next;
    }
    return rows;
}

std::uint32_t paletteColour(const ImageInfo& info, const std::uint8_t* linePalette, std::uint32_t index) {
    if (linePalette != nullptr && index < 16) return linePaletteColour(linePalette, index);
    return colourMapColour(info, index);
}

std::uint32_t withByte(std::uint32_t colour, unsigned shift, std::uint32_t level) {
    return (colour & ~(0xFFu << shift)) | level << shift;
}

// Hold-and-modify: control 0 looks the value up, 1 sets blue, 2 red, any
// other green, keeping the rest of the colour held from the pixel before.
std::uint32_t holdAndModify(const ImageInfo& info, const std::uint8_t* linePalette, std::uint32_t held,
                            std::uint32_t value) {
    const bool eightPlanes = info.pixelMode == PixelMode::Ham8;
    const std::uint32_t control = eightPlanes ? value >> 6 : value >> 4;
    const std::uint32_t level = eightPlanes ? (value & 63) * 4 + (value & 63) / 16 : (value & 15) * 17;
    if (control == 0) return paletteColour(info, linePalette, value);
    if (control == 1) return withByte(held, 0, level);
    if (control == 2) return withByte(held, 16, level);
    return withByte(held, 8, level);
}

// True colour: red from the value's low byte, then green, blue and alpha.
std::uint32_t trueColour(std::uint32_t value, std::uint32_t alpha) {
    return alpha << 24 | (value & 0xFF) << 16 | ((value >> 8) & 0xFF) << 8 | ((value >> 16) & 0xFF);
}

std::uint32_t colourOf(const ImageInfo& info, const std::uint8_t* linePalette, std::uint32_t held,
                       std::uint32_t value) {
    switch (info.pixelMode) {
        case PixelMode::Ham6:
        case PixelMode::LineHam6:
        case PixelMode::Ham8: return holdAndModify(info, linePalette, held, value);
        case PixelMode::Grey8: return opaque(value & 0xFF, value & 0xFF, value & 0xFF);
        case PixelMode::Rgb24: return trueColour(value, 0xFF);
        case PixelMode::Rgba32: return trueColour(value, value >> 24);
        default: return paletteColour(info, linePalette, value);
    }
}

// ---- The picture ----

void decodeRow(const ImageInfo& info, const Bytes& row, std::uint32_t y, const std::uint8_t* linePalette,
               std::uint32_t* out) {
    std::uint32_t held = paletteColour(info, linePalette, 0);  // every row starts afresh
    for (std::uint32_t x = 0; x < info.width; ++x) {
        const std::uint32_t value = pixelValue(info, row, y, x);
        held = colourOf(info, linePalette, held, value);
        out[x] = visible(info, row, y, x, value) ? held : 0;
    }
}

void writePaletteStrip(const ImageInfo& info, std::uint32_t* pixels) {
    for (std::uint32_t i = 0; i < info.paletteSize; ++i) pixels[i] = colourMapEntry(info, i);
}

}  // namespace

void decodePicture(const ImageInfo& info, std::uint32_t* pixels) {
    if (info.body == nullptr || info.width == 0) {
        writePaletteStrip(info, pixels);
        return;
    }
    const std::vector<const std::uint8_t*> linePalettes = linePaletteOfEachRow(info);
    const std::size_t length = info.formType == FormType::Acbm ? 0 : storedRowLength(info);
    PackedBody packed(info);
    for (std::uint32_t y = 0; y < info.height; ++y) {
        const Bytes row = info.compression == 1 ? packed.nextRow(length) : plainRow(info, y, length);
        decodeRow(info, row, y, linePalettes[y], pixels + std::size_t{info.height - 1 - y} * info.width);
    }
}

void premultiplyPixels(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t alpha = pixels[i] >> 24;
        std::uint32_t result = alpha << 24;
        for (unsigned shift = 0; shift < 24; shift += 8) {
            const std::uint32_t x = ((pixels[i] >> shift) & 0xFF) * alpha;
            result |= ((x + (x >> 8) + 1) >> 8) << shift;
        }
        pixels[i] = result;
    }
}

}  // namespace vantrel::reference
