/*
 * Runs each input through two guarded copies of its bytes, parses both, and requires the same
 * verdict, the same record (pointers compared as offsets) and a refusal reason that matches the
 * verdict. An accepted record is then held to the range and colour-source rules of its pixel mode,
 * and its output size to its dimensions. Next, the first copy is decoded once at the best tier,
 * and the second copy is decoded once per available tier into a differently filled output. Each
 * tier's output is compared with that best decode and with the reference decoder, both straight
 * and premultiplied. The first broken rule ends the check and becomes the result's problem.
 */
#include "testkit/PictureCheck.h"

#include <cstring>
#include <vector>

#include "decode/Decoder.h"
#include "decode/Premultiply.h"
#include "decode/Simd.h"
#include "iff/Parser.h"
#include "testkit/GuardedBuffer.h"
#include "testkit/ReferenceDecoder.h"
#include "testkit/SimdTiers.h"

namespace vantrel::test {
namespace {

// Largest width or height an accepted record may claim, so an output holds at most 4096 x 4096,
// about 16.8 million pixel words.
constexpr std::uint32_t maxSide = 4096;
// The two fill bytes must differ. A pixel that one decode skips keeps its fill byte, so it no
// longer matches the other output.
constexpr std::uint8_t startFill = 0xA5;
constexpr std::uint8_t endFill = 0x5A;

// The bytes as a file: where it starts and ends in memory.
struct File {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// True when count bytes starting at p lie within the file. The subtraction runs only once p is
// known to be between begin and end, so it is never negative. p may equal end only with count 0.
// For a 40-byte file, p at begin + 36 passes with count 4 and fails with 5.
bool inside(const File& file, const std::uint8_t* p, std::uint64_t count) {
    return p != nullptr && p >= file.begin && p <= file.end &&
           count <= static_cast<std::uint64_t>(file.end - p);
}

// Null maps to -1, so two null pointers compare equal and a null pointer never matches a real
// offset.
std::int64_t offsetIn(const File& file, const std::uint8_t* p) { return p == nullptr ? -1 : p - file.begin; }

bool isPlaneCount(unsigned planes) { return (planes >= 1 && planes <= 8) || planes == 24 || planes == 32; }

// What the mode promises about its colour sources.
const char* paletteProblem(const ImageInfo& info) {
    const unsigned planes = info.planeCount;
    const bool palette = info.palette != nullptr;
    const bool lines = info.linePalettes != nullptr;
    switch (info.pixelMode) {
        case PixelMode::Indexed:
            if (!palette || planes > 8) return "Indexed without a colour map or with too many planes";
            if (lines && planes != 1 && planes != 2 && planes != 3 && planes != 7 && planes != 8) {
                return "Indexed keeps line palettes its plane count would have used";
            }
            return nullptr;
        case PixelMode::HalfBrite:
            // HalfBrite shows entries 0 to 31 directly and halves them for values 32 to 63, so its
            // map needs 32 entries.
            return planes == 6 && palette && info.paletteSize >= 32 && !lines ? nullptr : "HalfBrite promise broken";
        case PixelMode::LinePalette: return planes == 4 && lines ? nullptr : "LinePalette promise broken";
        case PixelMode::Ham6:
            // Ham6 takes its base colours from map entries 0 to 15 only, hence at least 16
            // entries.
            return (planes == 5 || planes == 6) && palette && info.paletteSize >= 16 && !lines ? nullptr
                                                                                            : "Ham6 promise broken";
        case PixelMode::LineHam6: return (planes == 5 || planes == 6) && lines ? nullptr : "LineHam6 promise broken";
        case PixelMode::Ham8:
            // Ham8 looks up values below 64, so its map needs 64 entries. Unlike the other map
            // modes, line palettes are not refused here.
            return (planes == 7 || planes == 8) && palette && info.paletteSize >= 64 ? nullptr : "Ham8 promise broken";
        // Grey8 and the true-colour modes compute colour from the value itself, so any colour map
        // is refused.
        case PixelMode::Grey8: return planes == 8 && !palette ? nullptr : "Grey8 promise broken";
        case PixelMode::Rgb24: return planes == 24 && !palette ? nullptr : "Rgb24 promise broken";
        case PixelMode::Rgba32: return planes == 32 && !palette ? nullptr : "Rgba32 promise broken";
        // PaletteStrip never reaches this switch, because recordProblem settles it first.
        default: return "pixel mode out of range";
    }
}

// The promises every accepted record keeps, whatever the file said.
const char* recordProblem(const ImageInfo& info, const File& file) {
    // Each map entry is 3 bytes (red, green, blue). The product is formed in 64 bits, so a large
    // size cannot wrap.
    if (info.palette != nullptr && !inside(file, info.palette, std::uint64_t{info.paletteSize} * 3)) {
        return "colour map outside the file";
    }
    // A strip has no bitmap, so it is judged before the size rules, which would refuse its zero
    // width.
    if (info.pixelMode == PixelMode::PaletteStrip) {
        if (info.palette == nullptr || info.planeCount != 0 || info.width != 0) return "PaletteStrip promise broken";
        return info.linePalettes == nullptr ? nullptr : "PaletteStrip with line palettes";
    }
    if (info.width < 1 || info.width > maxSide || info.height < 1 || info.height > maxSide) return "size out of range";
    if (!isPlaneCount(info.planeCount)) return "plane count out of range";
    if (!inside(file, info.body, info.bodySize)) return "body outside the file";
    // Only 0 (stored) and 1 (ByteRun1) are allowed, and an ACBM body must be stored.
    if (info.compression > 1 || (info.compression == 1 && info.formType == FormType::Acbm)) return "bad compression";
    if (info.masking > 2) return "masking out of range";
    // Three form types are allowed, numbered 0 to 2.
    if (static_cast<unsigned>(info.formType) > 2) return "form type out of range";
    if (info.linePalettes != nullptr) {
        // Each line palette holds 16 two-byte 0x0RGB words, 32 bytes in all.
        if (!inside(file, info.linePalettes, std::uint64_t{info.linePaletteCount} * 32)) {
            return "line palettes outside the file";
        }
        // One palette per row or one per pair of rows, by integer division. For a height of 7,
        // either 7 or 3 palettes pass.
        if (info.linePaletteCount != info.height && info.linePaletteCount != info.height / 2) {
            return "line palette count fits neither height nor half of it";
        }
    }
    return paletteProblem(info);
}

// The two copies must give the same record, pointers compared as offsets.
bool sameRecord(const ImageInfo& a, const File& fa, const ImageInfo& b, const File& fb) {
    // Every field is compared. The pointers go through offsetIn because the two copies lie at
    // different addresses.
    return a.width == b.width && a.height == b.height && a.planeCount == b.planeCount && a.masking == b.masking &&
           a.pixelMode == b.pixelMode && a.compression == b.compression && a.paletteSize == b.paletteSize &&
           a.linePaletteCount == b.linePaletteCount && a.bodySize == b.bodySize && a.displayMode == b.displayMode &&
           a.transparentColor == b.transparentColor && a.formType == b.formType &&
           offsetIn(fa, a.palette) == offsetIn(fb, b.palette) &&
           offsetIn(fa, a.linePalettes) == offsetIn(fb, b.linePalettes) &&
           offsetIn(fa, a.body) == offsetIn(fb, b.body);
}

// A guarded output buffer pre-filled with a pattern, holding one decode.
struct Output {
    // The buffer is sized in bytes, 4 per pixel word, and placed against the given guard. All of
    // it is filled, so no byte is left to chance.
    Output(std::size_t words, GuardedBuffer::Edge edge, std::uint8_t fill) : buffer(words * 4, edge), count(words) {
        std::memset(buffer.data(), fill, buffer.size());
    }
    std::uint32_t* pixels() { return reinterpret_cast<std::uint32_t*>(buffer.data()); }
    // The whole buffer is compared, so expected must hold at least count words.
    bool holds(const std::vector<std::uint32_t>& expected) const {
        return std::memcmp(buffer.begin(), expected.data(), buffer.size()) == 0;
    }
    // Equal only with the same pixel count and the same bytes. This is how two decodes into
    // differently filled buffers are matched.
    bool operator==(const Output& other) const {
        return count == other.count && std::memcmp(buffer.begin(), other.buffer.begin(), buffer.size()) == 0;
    }

    GuardedBuffer buffer;
    std::size_t count;
};

// Only true colour with alpha carries partial transparency; every other mode
// gives opaque pixels or, for a mask or a missing palette entry, alpha 0.
const char* straightProblem(const ImageInfo& info, const std::uint32_t* pixels, std::size_t count) {
    // Rgba32 takes alpha from the value, so any level is allowed.
    if (info.pixelMode == PixelMode::Rgba32) return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t alpha = pixels[i] >> 24;
        if (alpha != 0 && alpha != 0xFF) return "partial alpha outside Rgba32";
    }
    return nullptr;
}

const char* premultipliedProblem(const std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t alpha = p >> 24;
        // Premultiplying can never raise a channel above alpha. With alpha 0x80, a red of 0x81
        // fails.
        if ((p & 0xFF) > alpha || ((p >> 8) & 0xFF) > alpha || ((p >> 16) & 0xFF) > alpha) {
            return "premultiplied colour above its alpha";
        }
    }
    return nullptr;
}

// The reference decoder's pixels, straight and premultiplied.
struct Expected {
    std::vector<std::uint32_t> straight;
    std::vector<std::uint32_t> premultiplied;
};

Expected referencePixels(const ImageInfo& info, std::size_t words) {
    // Both vectors hold words pixels. The premultiplied one starts as a copy of the straight
    // decode.
    Expected e{std::vector<std::uint32_t>(words), {}};
    reference::decodePicture(info, e.straight.data());
    e.premultiplied = e.straight;
    reference::premultiplyPixels(e.premultiplied.data(), words);
    return e;
}

// Decodes into the output at the tier the decoder is capped to, premultiplies
// it in place, and compares after each step; on the way, the straight pixels
// must match the other copy's decode (filled beforehand with another pattern).
const char* decodeProblem(const ImageInfo& info, Output& out, const Output& other, const Expected& expected) {
    // out was filled with startFill and other, the best-tier decode, with endFill. A pixel that
    // either decode skips keeps a fill byte and breaks the comparison.
    decodePicture(info, out.pixels());
    if (!(out == other)) return "decodes differ: a pixel left unwritten, or the tiers disagree";
    if (!out.holds(expected.straight)) return "the decode differs from the reference decoder's";
    // Straight alpha is checked here, before the in-place premultiply replaces it.
    if (const char* problem = straightProblem(info, out.pixels(), out.count)) return problem;
    premultiplyPixels(out.pixels(), out.count);
    if (!out.holds(expected.premultiplied)) return "premultiplied pixels differ from the reference's";
    if (const char* problem = premultipliedProblem(out.pixels(), out.count)) return problem;
    // Decoding straight to premultiplied alpha must equal decoding and then premultiplying.
    decodePicture(info, out.pixels(), Alpha::Premultiplied);
    if (!out.holds(expected.premultiplied)) return "the premultiplied decode differs from the reference's";
    return nullptr;
}

// Decodes the first copy's record at this processor's best tier, then the
// second copy's once at every tier here, each into its own guarded output.
std::string outputProblem(const ImageInfo& a, const ImageInfo& b, std::size_t words) {
    // The reference pixels come from record a. Record b equals it apart from addresses, as
    // sameRecord has shown.
    const Expected expected = referencePixels(a, words);
    Output best(words, GuardedBuffer::Edge::End, endFill);
    // best is decoded once, with no cap, and every tier's decode is compared against it.
    decodePicture(a, best.pixels());
    for (SimdLevel tier : tiersHere()) {
        Output other(words, GuardedBuffer::Edge::Start, startFill);
        // cap stays alive through decodeProblem, so each decode made there runs at this tier.
        const TierCap cap(tier);
        if (const char* problem = decodeProblem(b, other, best, expected)) {
            return std::string(problem) + " (at " + simdLevelName(tier) + ")";
        }
    }
    return {};
}

// A refusal names a reason exactly when the bytes are refused, and the chunk
// it names is one the walk found in the file.
const char* refusalProblem(const Refusal& refusal, bool accepted, const File& file) {
    // Reason None must go with acceptance, and any other reason with refusal.
    if ((refusal.reason == RefusalReason::None) != accepted) return "the refusal reason disagrees with the result";
    const Chunk& chunk = refusal.chunk;
    // A refusal need not name a chunk.
    if (chunk.data == nullptr) return nullptr;
    // An IFF file opens with a 12-byte FORM header (id, size, type), and each chunk's data follows
    // its own 8-byte id and size. A first chunk at offset 12 has its data at begin + 20.
    const bool placed = chunk.offset >= 12 && chunk.data == file.begin + chunk.offset + 8;
    return placed && inside(file, chunk.data, chunk.size) ? nullptr : "the refused chunk is not where the file has it";
}

const char* sizeProblem(const ImageInfo& info, OutputSize size) {
    // A strip's output is a single row with one pixel per map entry.
    if (info.pixelMode == PixelMode::PaletteStrip) {
        return size.width == info.paletteSize && size.height == 1 ? nullptr : "strip size wrong";
    }
    return size.width == info.width && size.height == info.height ? nullptr : "output size is not the picture's";
}

}  // namespace

CheckResult checkPicture(const std::uint8_t* data, std::size_t size) {
    CheckResult result;
    // The input is first taken into a vector, and both guarded copies are built from it.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const GuardedBuffer atEnd(bytes, GuardedBuffer::Edge::End);
    const GuardedBuffer atStart(bytes, GuardedBuffer::Edge::Start);
    const File fileA{atEnd.begin(), atEnd.end()};
    const File fileB{atStart.begin(), atStart.end()};
    ImageInfo a{};
    ImageInfo b{};
    // Copy a is parsed without asking for a refusal and copy b with one, so both forms of
    // parsePicture are run on the same bytes.
    result.accepted = parsePicture(a, fileA.begin, fileA.end);
    Refusal refusal;
    if (parsePicture(b, fileB.begin, fileB.end, refusal) != result.accepted) {
        result.problem = "the two copies parse differently";
        return result;
    }
    // The refusal is checked for refused inputs too, before the early return below.
    if (const char* problem = refusalProblem(refusal, result.accepted, fileB)) {
        result.problem = problem;
        return result;
    }
    if (!result.accepted) return result;
    if (!sameRecord(a, fileA, b, fileB)) {
        result.problem = "the two copies give different records";
        return result;
    }
    // Width and height reach the result even when a later rule fails.
    const OutputSize out = outputSize(a);
    result.width = out.width;
    result.height = out.height;
    // Size is judged only after the record rules pass, and the first failure found is the one
    // reported.
    const char* problem = recordProblem(a, fileA);
    if (problem == nullptr) problem = sizeProblem(a, out);
    if (problem != nullptr) {
        result.problem = problem;
        return result;
    }
    // A zero-width strip makes no bitmap, so nothing is decoded.
    if (out.width != 0) result.problem = outputProblem(a, b, std::size_t{out.width} * out.height);
    return result;
}

}  // namespace vantrel::test
