/*
 * Parses, and optionally decodes, a test file placed in a GuardedBuffer, and gathers the outcome
 * into a Decoded. run makes two passes over each file. The first places it against the End edge,
 * with the record and the bitmap prefilled with 0xA5 bytes. The second places it against the Start
 * edge, prefilled with 0x5A. expectSameRun then compares the two field by field, so any result
 * that depends on where the file sits or on leftover contents fails the test. Record pointers
 * become file offsets before each buffer is freed, because the two runs place the file at
 * different addresses. basePaletteGuarded parses once instead, and fills a guarded 256-word table.
 */
#include "tests/core/GuardedDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "decode/Palette.h"
#include "iff/Parser.h"
#include "testkit/GuardedBuffer.h"

namespace vantrel::test {
namespace {

using Edge = GuardedBuffer::Edge;

// Turns a record pointer into a distance from the file's first byte, so runs at different
// addresses can be compared. Null becomes -1, matching the defaults in Decoded.
std::ptrdiff_t offsetIn(const GuardedBuffer& file, const std::uint8_t* p) {
    return p == nullptr ? -1 : p - file.begin();
}

// The memset below fills every byte of the record, including fields the parser may never set. A
// field that is read without being written then differs between the 0xA5 run and the 0x5A run.
Decoded runOnce(const Bytes& bytes, bool decode, Edge edge, std::uint8_t fill) {
    const GuardedBuffer file(bytes, edge);
    ImageInfo info;
    std::memset(&info, fill, sizeof info);
    Decoded d;
    Refusal refusal;
    d.ok = parsePicture(info, file.begin(), file.end(), refusal);
    d.refusal = refusal.reason;
    // refusedAt keeps its -1 unless the refusal names a chunk, which is signalled by a non-null
    // data pointer.
    if (refusal.chunk.data != nullptr) d.refusedAt = static_cast<std::ptrdiff_t>(refusal.chunk.offset);
    if (d.ok && decode) {
        d.size = outputSize(info);
        // The width is widened to size_t before multiplying, so the product is formed in size_t.
        // For example, 4096 x 4096 gives 16777216 words, or 64 MiB in the guarded bitmap.
        const std::size_t count = std::size_t{d.size.width} * d.size.height;
        GuardedBuffer out(count * 4, edge);
        auto* words = reinterpret_cast<std::uint32_t*>(out.data());
        // Multiplying by 0x01010101 repeats the fill byte in all four bytes of a word (0xA5
        // becomes 0xA5A5A5A5). Any pixel the decoder leaves unwritten keeps this value and so
        // differs between the two runs.
        std::fill(words, words + count, fill * 0x01010101u);
        decodePicture(info, words);
        d.pixels.assign(words, words + count);
    }
    d.paletteAt = offsetIn(file, info.palette);
    d.linePalettesAt = offsetIn(file, info.linePalettes);
    d.bodyAt = offsetIn(file, info.body);
    // The pointers point into the GuardedBuffer that is destroyed on return, so only the offsets
    // above are kept.
    info.palette = info.linePalettes = info.body = nullptr;
    d.info = info;
    return d;
}

void expectSameRun(const Decoded& a, const Decoded& b) {
    // ASSERT stops here, because the remaining fields only mean something when both runs parsed.
    ASSERT_EQ(a.ok, b.ok) << "parse result depends on placement or record contents";
    EXPECT_EQ(a.refusal, b.refusal);
    EXPECT_EQ(a.refusedAt, b.refusedAt);
    // For refused files, only the outcome and the refusal are compared.
    if (!a.ok) return;
    const ImageInfo& x = a.info;
    const ImageInfo& y = b.info;
    EXPECT_EQ(x.pixelMode, y.pixelMode);
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.planeCount, y.planeCount);
    EXPECT_EQ(x.paletteSize, y.paletteSize);
    EXPECT_EQ(x.linePaletteCount, y.linePaletteCount);
    EXPECT_EQ(x.displayMode, y.displayMode);
    EXPECT_EQ(x.displayModeGiven, y.displayModeGiven);
    EXPECT_EQ(a.paletteAt, b.paletteAt);
    EXPECT_EQ(a.linePalettesAt, b.linePalettesAt);
    // For PaletteStrip pictures, the fields in this block and bodyAt are left out of the
    // comparison.
    if (x.pixelMode != PixelMode::PaletteStrip) {
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.masking, y.masking);
        EXPECT_EQ(x.compression, y.compression);
        EXPECT_EQ(x.transparentColor, y.transparentColor);
        EXPECT_EQ(x.bodySize, y.bodySize);
        EXPECT_EQ(x.xAspect, y.xAspect);
        EXPECT_EQ(x.yAspect, y.yAspect);
        EXPECT_EQ(a.bodyAt, b.bodyAt);
    }
    // For parse-only runs both vectors are empty, so this holds trivially.
    EXPECT_TRUE(a.pixels == b.pixels) << "decoded pixels depend on placement or on the bitmap's old contents";
}

Decoded run(const Bytes& file, bool decode) {
    // Only the first run's result is returned; the second run only has to agree with it.
    Decoded first = runOnce(file, decode, Edge::End, 0xA5);
    expectSameRun(first, runOnce(file, decode, Edge::Start, 0x5A));
    return first;
}

}  // namespace

// Pixels are stored bottom-up, so file row y lives in stored row height-1-y. With a 16 x 2 bitmap,
// at(3, 0) reads index (2-1-0)*16+3 = 19. pixels.at throws on an index past the end.
std::uint32_t Decoded::at(unsigned x, unsigned y) const {
    return pixels.at(std::size_t{size.height - 1 - y} * size.width + x);
}

std::vector<std::uint32_t> Decoded::row(unsigned y) const {
    std::vector<std::uint32_t> out;
    for (unsigned x = 0; x < size.width; ++x) out.push_back(at(x, y));
    return out;
}

// Parses only: pixels stays empty and size stays zero.
Decoded parseGuarded(const Bytes& file) { return run(file, false); }

// Also decodes, but only when both runs parsed.
Decoded decodeGuarded(const Bytes& file) { return run(file, true); }

// Makes a single run against the default edge, with no second run to compare. The record is
// value-initialised rather than filled.
std::vector<std::uint32_t> basePaletteGuarded(const Bytes& bytes) {
    const GuardedBuffer file(bytes);
    ImageInfo info{};
    if (!parsePicture(info, file.begin(), file.end())) {
        ADD_FAILURE() << "not a picture";
        return {};
    }
    GuardedBuffer table(256 * 4);
    auto* words = reinterpret_cast<std::uint32_t*>(table.data());
    // Every entry that buildBasePalette does not write keeps this filler, and the filler is
    // returned with the rest.
    std::fill(words, words + 256, 0xDEADBEEFu);
    buildBasePalette(info, words);
    return {words, words + 256};
}

}  // namespace vantrel::test
