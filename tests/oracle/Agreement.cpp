/*
 * Checks the fast decoder against the reference decoder for one file. The file is parsed from a
 * guarded copy and the reference decodes once. Then, for each requested tier of row kernels, the
 * fast decoder's straight output, the opacity the record claims, the premultiplied conversion and
 * a premultiplying decode are each compared with the reference. Differences become test failures;
 * the return value only tells whether the parser accepted the file.
 */
#include "tests/oracle/Agreement.h"

#include <gtest/gtest.h>

#include "decode/Decoder.h"
#include "decode/Palette.h"
#include "decode/Premultiply.h"
#include "iff/Parser.h"
#include "testkit/GuardedBuffer.h"
#include "testkit/ReferenceDecoder.h"
#include "testkit/SimdTiers.h"

namespace vantrel {
namespace {

using test::Bytes;
using test::GuardedBuffer;

// Decodes with the fast decoder under guard pages and compares, then
// premultiplies both; returns false after the first difference.
bool sameAsReference(const ImageInfo& info, const std::vector<std::uint32_t>& reference, std::size_t count,
                     const std::string& what) {
    // Guard pages around the output catch a write past the last pixel. The fill of 0xA5A5A5A5
    // differs from the reference's 0x5A5A5A5A, so a pixel that neither decoder writes still fails
    // the comparison.
    GuardedBuffer fast(count * 4);
    // A copy, because it is premultiplied below for this tier while the caller reuses the straight
    // reference for the next tier.
    std::vector<std::uint32_t> expected = reference;
    auto* pixels = reinterpret_cast<std::uint32_t*>(fast.data());
    for (std::size_t i = 0; i < count; ++i) pixels[i] = 0xA5A5A5A5u;
    decodePicture(info, pixels);
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] != expected[i]) {
            ADD_FAILURE() << what << ": pixel " << i << " is " << std::hex << pixels[i] << ", reference "
                          << expected[i];
            return false;
        }
    }
    // What the record proves: every pixel opaque, or (its colours opaque) every
    // pixel opaque or cleared to 0, in which case the premultiplied decode
    // skips premultiplying. provesOpaque implies provesOpaqueColours.
    if (provesOpaqueColours(info)) {
        const bool clearAllowed = !provesOpaque(info);
        for (std::size_t i = 0; i < count; ++i) {
            if ((pixels[i] >> 24) != 0xFF && !(clearAllowed && pixels[i] == 0)) {
                ADD_FAILURE() << what << ": " << (clearAllowed ? "colours taken as opaque" : "taken as opaque")
                              << ", but pixel " << i << " is " << std::hex << pixels[i];
                return false;
            }
        }
    }
    premultiplyPicture(info, pixels);
    reference::premultiplyPixels(expected.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] != expected[i]) {
            ADD_FAILURE() << what << ": premultiplied pixel " << i << " differs";
            return false;
        }
    }
    // Premultiplied while decoding, over what the straight decode left.
    decodePicture(info, pixels, Alpha::Premultiplied);
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] != expected[i]) {
            ADD_FAILURE() << what << ": pixel " << i << " of the premultiplied decode is " << std::hex << pixels[i]
                          << ", reference " << expected[i];
            return false;
        }
    }
    return true;
}

}  // namespace

// Runs every tier this machine supports.
bool decodersAgree(const Bytes& file, const std::string& what, PixelMode* mode) {
    return decodersAgreeAt(test::tiersHere(), file, what, mode);
}

bool decodersAgreeAt(const std::vector<SimdLevel>& tiers, const Bytes& file, const std::string& what,
                     PixelMode* mode) {
    const GuardedBuffer input(file);
    ImageInfo info{};
    // A refused file returns false with nothing compared.
    if (!parsePicture(info, input.begin(), input.end())) return false;
    if (mode != nullptr) *mode = info.pixelMode;
    const OutputSize size = outputSize(info);
    const std::size_t count = std::size_t{size.width} * size.height;
    // A picture with no pixels agrees trivially.
    if (count == 0) return true;
    std::vector<std::uint32_t> expected(count, 0x5A5A5A5Au);
    reference::decodePicture(info, expected.data());
    for (SimdLevel tier : tiers) {
        // Caps the kernels at this tier for this pass. The first tier that differs ends the loop
        // with its failure already recorded, and the result still says only that the file parsed.
        const test::TierCap cap(tier);
        if (!sameAsReference(info, expected, count, what + " at " + simdLevelName(tier))) break;
    }
    return true;
}

}  // namespace vantrel
