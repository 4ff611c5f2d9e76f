// The chunk walk and the rules for each chunk kind, observed through
// parsePicture on files placed flush against an inaccessible page.
#include <gtest/gtest.h>

#include "iff/ChunkWalk.h"
#include "iff/Parser.h"
#include "testkit/GuardedBuffer.h"
#include "tests/core/GuardedDecode.h"

namespace vantrel::test {
namespace {

// Fields other than the size and the plane count keep BitmapHeader's defaults.
BitmapHeader header(std::uint8_t planes, std::uint16_t width = 16, std::uint16_t height = 2) {
    BitmapHeader h;
    h.width = width;
    h.height = height;
    h.planes = planes;
    return h;
}

Bytes filled(std::size_t count, std::uint8_t value = 0) { return Bytes(count, value); }

// A 1-plane 16 x 2 picture with a 2-entry colour map; callers append more chunks.
IffBuilder onePlane(const std::string& form = "ILBM") {
    IffBuilder b(form);
    b.bmhd(header(1)).cmap({0x000000, 0xFFFFFF});
    return b;
}

TEST(ParserHeader, AcceptsTheThreeFormTypesAndNothingElse) {
    const Bytes good = onePlane().body(filled(4)).bytes();
    EXPECT_TRUE(parseGuarded(good).ok);
    EXPECT_EQ(parseGuarded(onePlane("ILBM").body(filled(4)).bytes()).info.formType, FormType::Ilbm);
    EXPECT_EQ(parseGuarded(onePlane("PBM ").body(filled(4)).bytes()).info.formType, FormType::Pbm);
    EXPECT_EQ(parseGuarded(onePlane("ACBM").body(filled(4)).bytes()).info.formType, FormType::Acbm);
    // Building the type with an explicit length of 4 keeps the NUL in "PBM\0".
    for (const char* type : {"ILBX", "pbm ", "8SVX", "PBM\0"}) {
        EXPECT_FALSE(parseGuarded(onePlane(std::string(type, 4)).body(filled(4)).bytes()).ok) << type;
    }
    for (const char* group : {"LIST", "CAT ", "FORX"}) {
        Bytes file = good;
        // Overwrites the group id in the first four bytes of an otherwise valid file.
        std::copy(group, group + 4, file.begin());
        EXPECT_FALSE(parseGuarded(file).ok) << group;
    }
    // 11 bytes is shorter than the 12-byte group header. 12 bytes is the header with no chunks
    // after it.
    EXPECT_FALSE(parseGuarded(Bytes(good.begin(), good.begin() + 11)).ok);
    EXPECT_FALSE(parseGuarded(Bytes(good.begin(), good.begin() + 12)).ok) << "no chunks: nothing to show";
    EXPECT_FALSE(parseGuarded({}).ok);
}

struct WalkCase {
    const char* name;
    Bytes file;
    bool ok;
    std::uint16_t width;  // 0: the walk ended before the "BMHD" and the colour map is shown
};

// The group size is not what bounds the walk: sizes of 0, of far too many bytes, or of only the
// form type all still find the chunks up to the end of the file.
TEST(ChunkWalk, FollowsSizesAndPadsToTheEndOfTheFile) {
    const Bytes odd{1, 2, 3};
    const WalkCase cases[] = {
        {"group size 0", onePlane().body(filled(4)).formSize(0).bytes(), true, 16},
        {"group size too large", onePlane().body(filled(4)).formSize(0xFFFFFFF0).bytes(), true, 16},
        {"body after the group's end", onePlane().formSize(4).body(filled(4)).bytes(), true, 16},
        {"pad bytes after odd chunks",
         IffBuilder().chunk("ANNO", odd).bmhd(header(1)).chunk("NAME", odd).cmap({1, 2}).body(filled(4)).bytes(),
         true, 16},
        {"7 trailing bytes", onePlane().body(filled(4)).raw(filled(7, 0xEE)).bytes(), true, 16},
        {"chunk header without data at the end", onePlane().body(filled(4)).rawChunk("ANNO", 2, {}).bytes(), true,
         16},
        {"size 0xFFFFFFFF ends the walk",
         IffBuilder().cmap({1, 2}).rawChunk("ANNO", 0xFFFFFFFF, filled(6)).bmhd(header(1)).body(filled(4)).bytes(),
         true, 0},
        {"size 0xFFFFFFFF before the body", onePlane().rawChunk("ANNO", 0xFFFFFFFF, filled(2)).body(filled(4)).bytes(),
         false, 0},
        {"body running past the end", onePlane().rawChunk("BODY", 100, filled(98)).bytes(), false, 0},
        {"odd body without its pad at the end", onePlane().rawChunk("BODY", 99, filled(99)).bytes(), false, 0},
        {"odd body with its pad at the end", onePlane().rawChunk("BODY", 99, filled(100)).bytes(), true, 16},
        {"chunk running past the end after the body", onePlane().body(filled(4)).rawChunk("CMAP", 9, filled(8)).bytes(),
         true, 16},
        {"nested group not entered",
         IffBuilder().cmap({1, 2}).chunk("FORM", IffBuilder().bmhd(header(1)).body(filled(4)).bytes()).bytes(), true,
         0},
    };
    // Width is checked only for files that parsed.
    for (const WalkCase& c : cases) {
        const Decoded d = parseGuarded(c.file);
        EXPECT_EQ(d.ok, c.ok) << c.name;
        if (d.ok) {
            EXPECT_EQ(d.info.width, c.width) << c.name;
        }
    }
}

// The group header is 12 bytes and BMHD is 28, so the colour map's data starts at 48. The body's
// data starts at 12+28+14+10+8 = 72, where ANNO takes 10 bytes: a header of 8, 1 data byte and 1
// pad byte.
TEST(ChunkWalk, PointsIntoTheFileAtEachChunksData) {
    const Decoded d = parseGuarded(onePlane().chunk("ANNO", {7}).body({9, 8, 7}).bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.paletteAt, 12 + 28 + 8);
    EXPECT_EQ(d.bodyAt, 12 + 28 + 14 + 10 + 8);
    EXPECT_EQ(d.info.bodySize, 3u) << "the pad byte is not counted";
    EXPECT_EQ(d.info.paletteSize, 2);
}

struct WalkStep {
    const char* id;
    std::uint32_t size;
    std::uint64_t offset;
};

struct ChunkListCase {
    const char* name;
    Bytes file;
    std::vector<WalkStep> chunks;
    WalkEnd end;
    WalkStep stopper;  // for UnknownSize and PastEnd
    std::uint64_t leftover;
};

// The id's high byte is its first character.
std::string idText(std::uint32_t id) {
    return {char(id >> 24), char((id >> 16) & 0xFF), char((id >> 8) & 0xFF), char(id & 0xFF)};
}

TEST(ChunkWalk, ListsEachChunkAndSaysHowTheWalkEnded) {
    const Bytes odd{1, 2, 3};
    // In "pad bytes", ANNO at 12 holds 3 bytes padded to 4, so NAME follows at 12+8+4 = 24.
    // "unknown size" leaves 8+6 = 14 bytes from BODY's start. The unpadded 99-byte BODY file is
    // 119 bytes long, so 107 remain after the group header.
    const std::vector<ChunkListCase> cases = {
        {"too short for a group header", Bytes(11, 'F'), {}, WalkEnd::Complete, {}, 0},
        {"group header alone", IffBuilder().bytes(), {}, WalkEnd::Complete, {}, 0},
        {"pad bytes", IffBuilder().chunk("ANNO", odd).chunk("NAME", {}).bytes(),
         {{"ANNO", 3, 12}, {"NAME", 0, 24}}, WalkEnd::Complete, {}, 0},
        {"trailing bytes", IffBuilder().chunk("ANNO", odd).raw(filled(7)).bytes(), {{"ANNO", 3, 12}},
         WalkEnd::Trailing, {}, 7},
        {"unknown size", IffBuilder().chunk("ANNO", odd).rawChunk("BODY", 0xFFFFFFFF, filled(6)).bytes(),
         {{"ANNO", 3, 12}}, WalkEnd::UnknownSize, {"BODY", 0xFFFFFFFF, 24}, 14},
        {"odd chunk without its pad", IffBuilder().rawChunk("BODY", 99, filled(99)).bytes(), {}, WalkEnd::PastEnd,
         {"BODY", 99, 12}, 107},
    };
    for (const ChunkListCase& c : cases) {
        const GuardedBuffer file(c.file);
        ChunkWalk walk(file.begin(), file.end());
        std::vector<WalkStep> seen;
        Chunk chunk;
        while (walk.next(chunk)) {
            // data always points 8 bytes past the chunk's header, inside the same buffer.
            EXPECT_EQ(chunk.data, file.begin() + chunk.offset + 8) << c.name;
            seen.push_back({nullptr, chunk.size, chunk.offset});
            // Ids are checked by position. at() throws if the walk yields more chunks than the
            // case lists.
            EXPECT_EQ(idText(chunk.id), c.chunks.at(seen.size() - 1).id) << c.name;
        }
        ASSERT_EQ(seen.size(), c.chunks.size()) << c.name;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].size, c.chunks[i].size) << c.name;
            EXPECT_EQ(seen[i].offset, c.chunks[i].offset) << c.name;
        }
        EXPECT_EQ(walk.end(), c.end) << c.name;
        EXPECT_EQ(walk.leftover(), c.leftover) << c.name;
        if (c.end == WalkEnd::UnknownSize || c.end == WalkEnd::PastEnd) {
            EXPECT_EQ(idText(walk.stopper().id), c.stopper.id) << c.name;
            EXPECT_EQ(walk.stopper().size, c.stopper.size) << c.name;
            EXPECT_EQ(walk.stopper().offset, c.stopper.offset) << c.name;
        }
        EXPECT_FALSE(walk.next(chunk)) << c.name << ": an ended walk stays ended";
    }
}

struct RefusalCase {
    RefusalReason reason;
    Bytes file;
    std::ptrdiff_t chunkAt;  // the chunk named with the refusal, -1 for none
};

std::vector<std::uint32_t> entries(std::size_t count) { return std::vector<std::uint32_t>(count, 0x102030); }

// A 1-plane 16 x 2 header with only the compression changed.
BitmapHeader compressed(std::uint8_t compression) {
    BitmapHeader h = header(1);
    h.compression = compression;
    return h;
}

// One file for each rule that refuses: the parser names the rule and the
// chunk that broke it, and the test of the first 12 bytes alone agrees on
// which files are no picture form at all. Offsets: the group header is 12 bytes, a "BMHD" chunk
// 28, onePlane()'s colour map 14.
TEST(Refusal, NamesTheRuleThatRefusedAndItsChunk) {
    using R = RefusalReason;
    // SecondBitmapHeader's chunk sits at 12+28+14 = 54. ShortBitmapHeader's sits after an empty
    // ANNO at 12+8 = 20. SecondBody's ABIT sits past a 12-byte BODY at 66. The second colour map
    // sits past a 1-byte, padded CMAP at 12+12 = 24.
    const std::vector<RefusalCase> cases = {
        {R::ShortFile, {'F', 'O', 'R', 'M', 0, 0, 0, 3, 'I', 'L', 'B'}, -1},
        {R::NotForm, {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}, -1},
        {R::FormType, IffBuilder("8SVX").chunk("VHDR", filled(20)).bytes(), -1},
        {R::SecondBitmapHeader, onePlane().bmhd(header(1)).body(filled(4)).bytes(), 54},
        {R::ShortBitmapHeader, IffBuilder().chunk("ANNO", {}).chunk("BMHD", filled(19)).bytes(), 20},
        {R::TooLarge, IffBuilder().bmhd(header(1, 16, 4097)).bytes(), 12},
        {R::ZeroSize, IffBuilder().bmhd(header(1, 0, 2)).bytes(), 12},
        {R::UnknownCompression, IffBuilder().bmhd(compressed(2)).bytes(), 12},
        {R::CompressedAcbm, IffBuilder("ACBM").bmhd(compressed(1)).bytes(), 12},
        {R::PlaneCount, IffBuilder().bmhd(header(9)).bytes(), 12},
        {R::SecondBody, onePlane().body(filled(4)).chunk("ABIT", filled(4)).bytes(), 66},
        {R::SecondColourMap, IffBuilder().cmap({1}).cmap({2}).bytes(), 24},
        {R::NothingToShow, IffBuilder().bmhd(header(0)).body(filled(4)).bytes(), -1},
        {R::NoBody, onePlane().bytes(), -1},
        {R::NoColourMap, IffBuilder().bmhd(header(4)).body(filled(8)).bytes(), -1},
        {R::ShortHam6ColourMap, IffBuilder().bmhd(header(6)).camg(0x800).cmap(entries(15)).body({}).bytes(), -1},
        {R::ShortHam8ColourMap, IffBuilder().bmhd(header(8)).camg(0x800).cmap(entries(63)).body({}).bytes(), -1},
        {R::ShortHalfBriteColourMap, IffBuilder().bmhd(header(6)).camg(0x80).cmap(entries(31)).body({}).bytes(), -1},
    };
    // Sized so that each reason up to ShortHalfBriteColourMap has a slot. The check after the loop
    // starts at index 1, so every reason from 1 up must appear in the table.
    std::vector<bool> covered(std::size_t(R::ShortHalfBriteColourMap) + 1);
    for (const RefusalCase& c : cases) {
        const Decoded d = parseGuarded(c.file);
        EXPECT_FALSE(d.ok) << int(c.reason);
        EXPECT_EQ(d.refusal, c.reason) << int(c.reason);
        EXPECT_EQ(d.refusedAt, c.chunkAt) << int(c.reason);
        covered.at(std::size_t(c.reason)) = true;
        const GuardedBuffer file(c.file);
        // Only the three form-level refusals fail the test on the first 12 bytes, and
        // startsPictureForm must agree with refusesForm on each case.
        EXPECT_EQ(startsPictureForm(file.begin(), file.end()), !refusesForm(c.reason)) << int(c.reason);
    }
    for (std::size_t reason = 1; reason < covered.size(); ++reason) EXPECT_TRUE(covered[reason]) << reason;
    const Decoded accepted = parseGuarded(onePlane().body(filled(4)).bytes());
    EXPECT_TRUE(accepted.ok);
    EXPECT_EQ(accepted.refusal, R::None);
    EXPECT_EQ(accepted.refusedAt, -1);
    EXPECT_TRUE(refusesForm(R::ShortFile) && refusesForm(R::NotForm) && refusesForm(R::FormType));
    EXPECT_FALSE(refusesForm(R::None) || refusesForm(R::SecondBitmapHeader) || refusesForm(R::NothingToShow));
}

struct HeaderCase {
    const char* name;
    IffBuilder file;
    bool ok;
};

// Wraps raw BMHD data in a file that is complete except for that data.
IffBuilder withHeaderData(const Bytes& data) { return IffBuilder().chunk("BMHD", data).cmap({1, 2}).body(filled(4)); }

TEST(BitmapHeaderRule, TestsItsFieldsInOrder) {
    // The header data gets two extra 0xFF bytes, and the 19-byte copy cuts one byte short of the
    // unextended data. The last check in this test shows that the extra bytes are ignored.
    Bytes longer = bitmapHeaderData(header(1));
    longer.insert(longer.end(), {0xFF, 0xFF});
    const Bytes shorter(longer.begin(), longer.begin() + 19);
    // A planeless header over 4096 is still refused, while a planeless width of 0 passes. A header
    // with planes after a planeless one is not a second header.
    BitmapHeader flat = header(0, 5000, 5000);
    HeaderCase cases[] = {
        {"second header after planes", onePlane().bmhd(header(1)).body(filled(4)), false},
        {"header with planes after one without", IffBuilder().bmhd(header(0)).bmhd(header(1)).cmap({1, 2}).body(filled(4)),
         true},
        {"19 bytes", withHeaderData(shorter), false},
        {"22 bytes", withHeaderData(longer), true},
        {"no planes, width above 4096", IffBuilder().bmhd(flat).cmap({1}), false},
        {"no planes, width 0", IffBuilder().bmhd(header(0, 0, 0)).cmap({1}), true},
        {"width 4096", IffBuilder().bmhd(header(1, 4096, 1)).cmap({1, 2}).body({}), true},
        {"height 4096", IffBuilder().bmhd(header(1, 1, 4096)).cmap({1, 2}).body({}), true},
        {"width 4097", IffBuilder().bmhd(header(1, 4097, 1)).cmap({1, 2}).body({}), false},
        {"height 4097", IffBuilder().bmhd(header(1, 1, 4097)).cmap({1, 2}).body({}), false},
        {"width 0 with planes", IffBuilder().bmhd(header(1, 0, 1)).cmap({1, 2}).body({}), false},
        {"height 0 with planes", IffBuilder().bmhd(header(1, 1, 0)).cmap({1, 2}).body({}), false},
    };
    for (HeaderCase& c : cases) EXPECT_EQ(parseGuarded(c.file.bytes()).ok, c.ok) << c.name;
    EXPECT_EQ(parseGuarded(withHeaderData(longer).bytes()).info.width, 16);
}

TEST(BitmapHeaderRule, AcceptsOnlyShowablePlaneCountsAndCompressions) {
    for (unsigned planes = 1; planes < 256; ++planes) {
        // Only 1 to 8, 24 and 32 planes are accepted; every other value from 1 to 255 is refused.
        const bool showable = planes <= 8 || planes == 24 || planes == 32;
        const Bytes file = IffBuilder().bmhd(header(static_cast<std::uint8_t>(planes))).cmap({1, 2}).body({}).bytes();
        EXPECT_EQ(parseGuarded(file).ok, showable) << planes << " planes";
    }
    for (const char* form : {"ILBM", "PBM ", "ACBM"}) {
        for (std::uint8_t compression = 0; compression < 4; ++compression) {
            BitmapHeader h = header(8);
            h.compression = compression;
            // Compression 0 is always accepted, and compression 1 everywhere except ACBM. Values 2
            // and 3 are refused.
            const bool ok = compression == 0 || (compression == 1 && std::string(form) != "ACBM");
            EXPECT_EQ(parseGuarded(IffBuilder(form).bmhd(h).body({}).bytes()).ok, ok) << form << " " << +compression;
        }
    }
}

TEST(BitmapHeaderRule, KeepsMaskingBelow3AndTheTransparentColour) {
    for (int masking : {0, 1, 2, 3, 4, 255}) {
        BitmapHeader h = header(8);
        h.masking = static_cast<std::uint8_t>(masking);
        h.transparentColor = 0x1234;
        const Decoded d = parseGuarded(IffBuilder().bmhd(h).body({}).bytes());
        ASSERT_TRUE(d.ok);
        // Masking values of 3 or more are read as 0, while the transparent colour is kept as
        // given.
        EXPECT_EQ(d.info.masking, masking < 3 ? masking : 0) << masking;
        EXPECT_EQ(d.info.transparentColor, 0x1234);
    }
}

TEST(ChunkRule, BodyColourMapAndDisplayMode) {
    // In ILBM, ABIT is refused before or after BODY, as is a second BODY. In ACBM and PBM, ABIT
    // alone counts as the body. Chunk order is otherwise free.
    EXPECT_FALSE(parseGuarded(onePlane().body(filled(4)).chunk("ABIT", filled(4)).bytes()).ok);
    EXPECT_FALSE(parseGuarded(onePlane().chunk("ABIT", filled(4)).body(filled(4)).bytes()).ok);
    EXPECT_FALSE(parseGuarded(onePlane().body(filled(4)).body(filled(4)).bytes()).ok);
    EXPECT_TRUE(parseGuarded(onePlane("ACBM").chunk("ABIT", filled(4)).bytes()).ok);
    EXPECT_TRUE(parseGuarded(onePlane("PBM ").chunk("ABIT", filled(4)).bytes()).ok);
    EXPECT_TRUE(parseGuarded(IffBuilder().body(filled(4)).cmap({1, 2}).bmhd(header(1)).bytes()).ok);
    EXPECT_EQ(parseGuarded(onePlane().body({}).bytes()).info.bodySize, 0u);

    // A 2-byte CMAP holds no complete 3-byte entry, yet it counts as the colour map: it is shown
    // with 0 entries at 12+8 = 20, and it makes a later CMAP a second one.
    const Decoded empty = parseGuarded(IffBuilder().chunk("CMAP", {1, 2}).bytes());
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.paletteAt, 20);
    EXPECT_EQ(empty.info.paletteSize, 0);
    EXPECT_FALSE(parseGuarded(IffBuilder().chunk("CMAP", {1, 2}).cmap({1}).bytes()).ok);
    // Entries round down (7 bytes give 2) and are capped at 65535, so 65537 complete entries still
    // give 65535.
    EXPECT_EQ(parseGuarded(IffBuilder().chunk("CMAP", filled(7)).bytes()).info.paletteSize, 2);
    EXPECT_EQ(parseGuarded(IffBuilder().chunk("CMAP", filled(3 * 65535 + 2)).bytes()).info.paletteSize, 65535);
    EXPECT_EQ(parseGuarded(IffBuilder().chunk("CMAP", filled(3 * 65536 + 3)).bytes()).info.paletteSize, 65535);

    // An 8-byte CAMG changes nothing, and of the 4-byte ones the last wins.
    const Decoded modes = parseGuarded(onePlane().camg(0x11).chunk("CAMG", filled(8, 0xFF)).camg(0x22).body(filled(4)).bytes());
    EXPECT_EQ(modes.info.displayMode, 0x22u);
    EXPECT_EQ(parseGuarded(onePlane().chunk("CAMG", filled(8, 0xFF)).body(filled(4)).bytes()).info.displayMode, 0u);
}

// A leading 2-byte word, then 32 bytes per palette.
Bytes shamData(std::size_t palettes) { return filled(palettes * 32 + 2); }

TEST(ChunkRule, LinePalettesNeedAHeaderAndRoomForEveryRow) {
    // 4 planes without a colour map: a picture only if a line palette chunk is taken.
    const BitmapHeader h = header(4, 16, 4);
    const auto after = [&](IffBuilder b) { return parseGuarded(b.body({}).bytes()); };
    // With 4 rows, a CTBL needs 4 x 32 = 128 bytes. A chunk that is not taken leaves this
    // colour-map-less picture refused.
    EXPECT_FALSE(after(IffBuilder().chunk("CTBL", filled(128)).bmhd(h)).ok) << "before the header";
    // A header without planes sets height 0, so a line palette chunk of any size would fit.
    EXPECT_FALSE(after(IffBuilder().bmhd(header(0)).chunk("CTBL", {}).bmhd(h)).ok);
    EXPECT_FALSE(after(IffBuilder().bmhd(header(0)).chunk("SHAM", {0, 0}).bmhd(h)).ok);
    EXPECT_FALSE(after(IffBuilder().bmhd(h).chunk("CTBL", filled(127))).ok) << "too short";
    // The short table is passed over, not refused, and the second one is taken: 127 data bytes
    // plus a pad make 128, so the offset is 12+28+8+128+8 = 184.
    const Decoded table = after(IffBuilder().bmhd(h).chunk("CTBL", filled(127)).chunk("CTBL", filled(128)));
    EXPECT_EQ(table.info.pixelMode, PixelMode::LinePalette);
    EXPECT_EQ(table.info.linePaletteCount, 4);
    EXPECT_EQ(table.linePalettesAt, 12 + 28 + 8 + 128 + 8);
    const Decoded first = after(IffBuilder().bmhd(h).chunk("SHAM", shamData(4)).chunk("CTBL", filled(128)));
    EXPECT_EQ(first.linePalettesAt, 12 + 28 + 8 + 2) << "past the leading word; the first one taken holds";
    // 129 bytes leave 127 after the leading word, short of the 128 that 4 rows need.
    EXPECT_FALSE(after(IffBuilder().bmhd(h).chunk("SHAM", filled(129))).ok);

    const BitmapHeader tall = header(4, 16, 400);
    // With display mode 4 already seen, 400 rows need only 200 palettes. When the CAMG comes after
    // the SHAM, the SHAM is judged against all 400 rows. 200 palettes also suffice for 401 rows.
    EXPECT_EQ(after(IffBuilder().bmhd(tall).camg(4).chunk("SHAM", shamData(200))).info.linePaletteCount, 200);
    EXPECT_FALSE(after(IffBuilder().bmhd(tall).chunk("SHAM", shamData(200)).camg(4)).ok) << "interlace bit too late";
    EXPECT_EQ(after(IffBuilder().bmhd(tall).chunk("SHAM", shamData(400)).camg(4)).info.linePaletteCount, 400);
    EXPECT_EQ(after(IffBuilder().bmhd(header(4, 16, 401)).camg(4).chunk("SHAM", shamData(200))).info.linePaletteCount,
              200);
    // One row with mode 4 needs no palette, yet the pointer is set past the leading word: 12+28+12
    // (CAMG)+8+2 = 62.
    const Decoded single = after(IffBuilder().bmhd(header(4, 16, 1)).camg(4).chunk("SHAM", shamData(0)));
    ASSERT_TRUE(single.ok);
    EXPECT_EQ(single.info.linePaletteCount, 0);
    EXPECT_EQ(single.linePalettesAt, 12 + 28 + 12 + 8 + 2);
}

TEST(ChunkRule, SpriteMakesValue0TransparentOnlyAfterAnUnmaskedHeader) {
    BitmapHeader h = header(8);
    h.transparentColor = 7;
    const auto masking = [](IffBuilder b) {
        const Decoded d = parseGuarded(b.body({}).bytes());
        return std::make_pair(+d.info.masking, +d.info.transparentColor);
    };
    // A 2-byte SPRT after an unmasked header makes masking 2 with colour 0. Before the header, the
    // header's values stand. A 4-byte SPRT is ignored, and masking values of 1 or 2 in the header
    // are left as they are.
    EXPECT_EQ(masking(IffBuilder().bmhd(h).chunk("SPRT", {0, 1})), std::make_pair(2, 0));
    EXPECT_EQ(masking(IffBuilder().chunk("SPRT", {0, 1}).bmhd(h)), std::make_pair(0, 7));
    EXPECT_EQ(masking(IffBuilder().bmhd(h).chunk("SPRT", {0, 1, 2, 3})), std::make_pair(0, 7));
    h.masking = 1;
    EXPECT_EQ(masking(IffBuilder().bmhd(h).chunk("SPRT", {0, 1})), std::make_pair(1, 7));
    h.masking = 2;
    EXPECT_EQ(masking(IffBuilder().bmhd(h).chunk("SPRT", {0, 1})), std::make_pair(2, 7));
}

}  // namespace
}  // namespace vantrel::test
