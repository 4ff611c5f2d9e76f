// The IFF picture parser: a zero-copy, allocation-free walk over the chunks of
// one "FORM" held in memory.
#pragma once

#include "iff/ImageInfo.h"
#include "iff/Refusal.h"

namespace vantrel {

// Decides whether the bytes [begin, end) hold a picture this system can show
// and, if so, describes it in info with its pixel mode chosen. Reads nothing
// outside [begin, end), whatever the sizes in the file claim. On false the
// record holds whatever the walk had written and must not be used; the second
// form then also says which rule refused the bytes, and at which chunk.
bool parsePicture(ImageInfo& info, const std::uint8_t* begin, const std::uint8_t* end);
bool parsePicture(ImageInfo& info, const std::uint8_t* begin, const std::uint8_t* end, Refusal& refusal);

// True when [begin, end) starts with the group header of a picture form: a
// "FORM" of type "ILBM", "PBM " or "ACBM", the first test parsePicture makes.
// For callers that look at no more than a file's first 12 bytes; bytes it
// refuses, parsePicture refuses too, with a reason for which refusesForm holds.
bool startsPictureForm(const std::uint8_t* begin, const std::uint8_t* end);

}  // namespace vantrel
