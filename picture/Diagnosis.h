// Says, in a user's terms, why the parser refused a file: one sentence for
// each reason the parser gives, with the figures from the file that the
// reader needs (the picture's size, its planes, the colours its map holds).
#pragma once

#include <cstdint>
#include <string>

#include "iff/ImageInfo.h"
#include "iff/Refusal.h"

namespace vantrel::picture {

// For bytes that parsePicture refused with this refusal, leaving info as the
// walk had written it.
std::string explainRejection(const std::uint8_t* begin, const std::uint8_t* end, const ImageInfo& info,
                             const Refusal& refusal);

}  // namespace vantrel::picture
