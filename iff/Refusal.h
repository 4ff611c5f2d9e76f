// Why the parser refused a file: one reason for each rule that can refuse,
// and the chunk that broke it. parsePicture gives it beside its true or
// false, without strings and without allocating, so the DLL can do without it
// and the front ends that explain a refusal need not restate the rules.
#pragma once

#include <cstdint>

#include "iff/ChunkWalk.h"

namespace vantrel {

enum class RefusalReason : std::uint8_t {
    None,  // a picture: nothing was refused

    // The group header
    ShortFile,  // fewer than 12 bytes
    NotForm,    // the outer group is not a "FORM"
    FormType,   // a "FORM" of a type other than "ILBM", "PBM " and "ACBM"

    // Chunk rules: the walk stops at the chunk that breaks one
    SecondBitmapHeader,  // a "BMHD" after one with planes
    ShortBitmapHeader,   // a "BMHD" of fewer than 20 bytes
    TooLarge,            // width or height above 4096
    ZeroSize,            // planes, with a width or height of 0
    UnknownCompression,  // a compression field above 1
    CompressedAcbm,      // ByteRun1 in an "ACBM"
    PlaneCount,          // planes other than 1 to 8, 24 and 32
    SecondBody,          // a second "BODY" or "ABIT"
    SecondColourMap,     // a second "CMAP"

    // What the walk gathered is no picture
    NothingToShow,            // neither planes nor a "CMAP"
    NoBody,                   // planes, but no "BODY" or "ABIT"
    NoColourMap,              // 1 to 7 planes, without a "CMAP" or line palettes they use
    ShortHam6ColourMap,       // hold-and-modify of 5 or 6 planes with fewer than 16 colours
    ShortHam8ColourMap,       // hold-and-modify of 7 or 8 planes with fewer than 64 colours
    ShortHalfBriteColourMap,  // Extra Half-Brite with fewer than 32 colours
};

struct Refusal {
    RefusalReason reason = RefusalReason::None;
    // The chunk whose rule refused; all zero for refusals of the group header
    // or of what the walk gathered.
    Chunk chunk{};
};

// True when the bytes are no picture form at all (another kind of file),
// rather than a picture form that is damaged or cannot be shown.
constexpr bool refusesForm(RefusalReason reason) {
    return reason == RefusalReason::ShortFile || reason == RefusalReason::NotForm ||
           reason == RefusalReason::FormType;
}

}  // namespace vantrel
