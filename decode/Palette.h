// What a parsed record says about the picture's colours before any row is
// read: the size of the output (a palette strip is as wide as its colour
// map), the base palette the rows look up, and whether the record alone
// proves every pixel opaque.
#pragma once

#include <cstdint>

#include "iff/ImageInfo.h"

namespace vantrel {

struct OutputSize {
    std::uint32_t width;
    std::uint32_t height;
};

// The thumbnail's size: the picture's own, or paletteSize x 1 for a palette
// strip (0 x 1 when the colour map is empty).
OutputSize outputSize(const ImageInfo& info);

// How many colour map entries the mode takes into the base palette: all of
// them up to 256 for Indexed, 32 for HalfBrite, 16 for Ham6, 64 for Ham8, and
// none for the modes without a base palette.
unsigned colourMapEntriesTaken(const ImageInfo& info);

// Fills the 256-entry working palette from the colour map as the mode needs.
// All 256 entries are first set to 0, so an entry that nothing sets reads as
// transparent black.
void buildBasePalette(const ImageInfo& info, std::uint32_t* workingPalette);

// True when every colour the mode can reach is opaque: set from the colour
// map, a line palette, a grey level or 24-bit colour. A mask may still clear
// pixels: those become 0, which premultiplying leaves as it is.
bool provesOpaqueColours(const ImageInfo& info);

// True when the record alone shows that decodePicture writes only opaque
// pixels: no mask applies and provesOpaqueColours holds.
bool provesOpaque(const ImageInfo& info);

}  // namespace vantrel
