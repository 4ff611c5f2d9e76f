/*
 * Holds the two fuzz entry points and the encoder for layout inputs. fuzzPicture hands the raw
 * input to checkPicture. fuzzLayout decodes a 12-byte header into a Recipe, builds a picture from
 * it with the rest of the input as body, and checks that. layoutInput writes a recipe into the
 * same header bytes, followed by its generated body, to make seeds. report turns any problem
 * checkPicture finds into an abort, so the fuzzer records it as a crash.
 */
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

#include "testkit/PictureCheck.h"
#include "testkit/TestPictures.h"

namespace vantrel::fuzz {
namespace {

using test::buildPicture;
using test::Bytes;
using test::checkPicture;
using test::CheckResult;
using test::LinePalettes;
using test::pictureBody;
using test::Recipe;

// Bytes 0 to 11 carry the recipe; everything after them is the body.
constexpr std::size_t layoutHeaderBytes = 12;
// Keeps each layout input's decode small so the fuzzer stays fast; the whole
// range of sizes is still reached by the whole-file target.
constexpr unsigned maxLayoutPixels = 1u << 16;

// An empty problem string means every check passed.
int report(const CheckResult& result) {
    if (result.problem.empty()) return 0;
    std::fprintf(stderr, "broken promise: %s\n", result.problem.c_str());
    std::abort();
}

unsigned bigEndian16(const std::uint8_t* p) { return (unsigned{p[0]} << 8) | p[1]; }

// The header's bits: byte 0 picks the form type, bytes 1-4 the size, byte 5 the plane count, byte
// 6 the layout flags, byte 7 the display-mode bits and whether there is a colour map, bytes 8-9
// the colour-map size and bytes 10-11 the transparent colour.
Recipe layoutRecipe(const std::uint8_t* h) {
    static const unsigned planeCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 24, 32};
    static const char* const formTypes[] = {"ILBM", "PBM ", "ACBM"};
    Recipe r;
    r.formType = formTypes[h[0] % 3];
    // Width and height each land in 1..4096.
    r.width = 1 + bigEndian16(h + 1) % 4096;
    r.height = 1 + bigEndian16(h + 3) % 4096;
    // Caps the pixel count near 65536. Width 300 and height 300 give 90000, so height becomes 1 +
    // 65536 / 300 = 219, which is 65700 pixels.
    if (r.width * r.height > maxLayoutPixels) r.height = 1 + maxLayoutPixels / r.width;
    r.planes = planeCounts[h[5] % 10];
    r.masking = h[6] & 3;
    // ACBM recipes never get compression, whatever bit 2 says.
    r.compression = r.formType == "ACBM" ? 0 : (h[6] >> 2) & 1;
    r.linePalettes = static_cast<LinePalettes>((h[6] >> 3) & 3);
    r.sprite = ((h[6] >> 5) & 1) != 0;
    r.bodyId = ((h[6] >> 6) & 1) != 0 ? "ABIT" : "BODY";
    // Interlaced SHAM forces a CAMG value even when bit 7 is clear, because its 0x4 bit is part of
    // the mode.
    const bool hasCamg = (h[6] >> 7) != 0 || r.linePalettes == LinePalettes::InterlacedSham;
    const std::uint32_t camg = ((h[7] & 1) != 0 ? 0x800u : 0) | ((h[7] & 2) != 0 ? 0x80u : 0) |
                               (r.linePalettes == LinePalettes::InterlacedSham ? 0x4u : 0);
    r.displayMode = hasCamg ? std::int64_t{camg} : -1;
    // Bit 2 of byte 7 means no colour map (-1); otherwise bytes 8-9 give 0..299 entries.
    r.paletteEntries = (h[7] & 4) != 0 ? -1 : static_cast<int>(bigEndian16(h + 8) % 300);
    r.transparentColor = static_cast<std::uint16_t>(bigEndian16(h + 10));
    return r;
}

// The inverse of formTypes in layoutRecipe; any form type other than ILBM and PBM maps to 2, which
// is ACBM.
unsigned indexOf(const std::string& formType) { return formType == "ILBM" ? 0 : formType == "PBM " ? 1 : 2; }

// The inverse of planeCounts. 24 and 32 sit at positions 8 and 9, and 1 to 8 planes sit at planes
// - 1.
unsigned planeIndex(unsigned planes) { return planes == 24 ? 8 : planes == 32 ? 9 : planes - 1; }

void putBigEndian16(std::uint8_t* p, unsigned value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

}  // namespace

// Puts each field in the bit position layoutRecipe reads it from. The CAMG 0x4 bit is not stored,
// since layoutRecipe derives it from the line-palette kind.
Bytes layoutInput(const Recipe& r) {
    Bytes input(layoutHeaderBytes, 0);
    input[0] = static_cast<std::uint8_t>(indexOf(r.formType));
    putBigEndian16(&input[1], r.width - 1);
    putBigEndian16(&input[3], r.height - 1);
    input[5] = static_cast<std::uint8_t>(planeIndex(r.planes));
    input[6] = static_cast<std::uint8_t>(r.masking | r.compression << 2 | static_cast<unsigned>(r.linePalettes) << 3 |
                                         (r.sprite ? 0x20u : 0) | (r.bodyId == "ABIT" ? 0x40u : 0) |
                                         (r.displayMode >= 0 ? 0x80u : 0));
    const auto camg = static_cast<std::uint32_t>(r.displayMode >= 0 ? r.displayMode : 0);
    input[7] = static_cast<std::uint8_t>(((camg & 0x800) != 0 ? 1 : 0) | ((camg & 0x80) != 0 ? 2 : 0) |
                                         (r.paletteEntries < 0 ? 4 : 0));
    putBigEndian16(&input[8], r.paletteEntries < 0 ? 0 : static_cast<unsigned>(r.paletteEntries));
    putBigEndian16(&input[10], r.transparentColor);
    const Bytes body = pictureBody(r);
    input.insert(input.end(), body.begin(), body.end());
    return input;
}

int fuzzPicture(const std::uint8_t* data, std::size_t size) { return report(checkPicture(data, size)); }

int fuzzLayout(const std::uint8_t* data, std::size_t size) {
    // Inputs too short for a header are skipped as uninteresting rather than reported.
    if (size < layoutHeaderBytes) return 0;
    const Recipe recipe = layoutRecipe(data);
    const Bytes body(data + layoutHeaderBytes, data + size);
    const Bytes file = buildPicture(recipe, body);
    return report(checkPicture(file.data(), file.size()));
}

}  // namespace vantrel::fuzz
