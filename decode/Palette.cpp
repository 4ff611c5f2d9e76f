#include "decode/Palette.h"

namespace vantrel {
namespace {

std::uint32_t colourMapEntry(const std::uint8_t* entry) {
    return 0xFF000000u | (std::uint32_t{entry[0]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[2];
}

// Extra Half-Brite: entry 32 + i is entry i with each colour byte halved, still opaque.
void addHalfBrightColours(std::uint32_t* workingPalette) {
    for (unsigned i = 0; i < 32; ++i) {
        workingPalette[32 + i] = 0xFF000000u | ((workingPalette[i] >> 1) & 0x007F7F7Fu);
    }
}

bool masksPixels(const ImageInfo& info) {
    if (info.masking == 2) return true;
    return info.masking == 1 && info.formType != FormType::Pbm;  // a "PBM " has no mask plane
}

// Working palette entries 0 up to the result are opaque: those the colour map
// sets (with their halves for Extra Half-Brite), and entries 0 to 15 when line
// palettes are loaded on every row.
unsigned opaqueEntries(const ImageInfo& info) {
    const unsigned taken = colourMapEntriesTaken(info);
    const unsigned fromColourMap = info.pixelMode == PixelMode::HalfBrite ? 2 * taken : taken;
    const bool linePalettes = info.linePalettes != nullptr && info.linePaletteCount != 0;
    return linePalettes && fromColourMap < 16 ? 16 : fromColourMap;
}

// Entries 0 up to the result are all that pixel values can look up: a "PBM "
// byte is not limited to the plane count; hold-and-modify looks up only the
// values whose control bits are 0, and starts every row from entry 0.
unsigned reachableEntries(const ImageInfo& info) {
    switch (info.pixelMode) {
        case PixelMode::Ham6:
        case PixelMode::LineHam6: return 16;
        case PixelMode::Ham8: return 64;
        default: return info.formType == FormType::Pbm ? 256 : 1u << info.planeCount;
    }
}

}  // namespace

OutputSize outputSize(const ImageInfo& info) {
    if (info.pixelMode == PixelMode::PaletteStrip) return {info.paletteSize, 1};
    return {info.width, info.height};
}

unsigned colourMapEntriesTaken(const ImageInfo& info) {
    switch (info.pixelMode) {
        case PixelMode::Indexed: return info.paletteSize < 256 ? info.paletteSize : 256;
        case PixelMode::HalfBrite: return 32;
        case PixelMode::Ham6: return 16;
        case PixelMode::Ham8: return 64;
        default: return 0;
    }
}

void buildBasePalette(const ImageInfo& info, std::uint32_t* workingPalette) {
    for (unsigned i = 0; i < 256; ++i) workingPalette[i] = 0;
    const unsigned count = colourMapEntriesTaken(info);
    for (unsigned i = 0; i < count; ++i) workingPalette[i] = colourMapEntry(info.palette + 3 * i);
    if (info.pixelMode == PixelMode::HalfBrite) addHalfBrightColours(workingPalette);
}

bool provesOpaqueColours(const ImageInfo& info) {
    switch (info.pixelMode) {
        case PixelMode::PaletteStrip:
        case PixelMode::Grey8:
        case PixelMode::Rgb24: return true;
        case PixelMode::Rgba32: return false;
        default: return reachableEntries(info) <= opaqueEntries(info);
    }
}

bool provesOpaque(const ImageInfo& info) {
    if (info.pixelMode == PixelMode::PaletteStrip) return true;
    return !masksPixels(info) && provesOpaqueColours(info);
}

}  // namespace vantrel
