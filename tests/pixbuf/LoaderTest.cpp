// The gdk-pixbuf loader's entry points: what they give for good pictures, how
// they fail, and every damaged file of testkit/DamageCases through both ways of
// loading (under AddressSanitizer in the sanitizer build).
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "pixbuf/PixbufPicture.h"
#include "testkit/DamageCases.h"
#include "testkit/AspectPictures.h"
#include "testkit/ShownPixels.h"
#include "tests/pixbuf/LoaderHarness.h"

namespace vantrel::test {
namespace {

// Each generated picture goes through 4096-byte pieces, 3-byte pieces (so header and body straddle
// many increments) and the one-shot load; the counts make sure both opaque and alpha-bearing
// pictures were covered.
TEST(PixbufLoader, GivesTheDecodersPixelsWithAlphaOnlyWhenNeeded) {
    std::size_t opaque = 0, withAlpha = 0;
    for (const Subject& s : generatedSubjects()) {
        const LoadResult expected = expectedResult(s.bytes);
        ASSERT_TRUE(expected.loaded) << s.name;
        EXPECT_EQ(compareResults(expected, loadIncrementally(s.bytes, 4096)), "") << s.name;
        EXPECT_EQ(compareResults(expected, loadIncrementally(s.bytes, 3)), "") << s.name;
        EXPECT_EQ(compareResults(expected, loadAtOnce(s.bytes)), "") << s.name;
        ++(expected.hasAlpha ? withAlpha : opaque);
    }
    EXPECT_GT(opaque, 10u);
    EXPECT_GT(withAlpha, 5u);
}

// Each stored pixel repeated by the picture's aspect, nothing else changed.
TEST(PixbufLoader, ShowsPicturesInTheirTrueProportions) {
    // The loaded size must be the stored size times the picture's across and down factors.
    for (const AspectPicture& p : aspectPictures()) {
        const LoadResult loaded = loadAtOnce(p.bytes);
        const LoadResult stored = storedResult(p.bytes);
        EXPECT_EQ(loaded.width, stored.width * int(p.across)) << p.name;
        EXPECT_EQ(loaded.height, stored.height * int(p.down)) << p.name;
        EXPECT_EQ(compareResults(expectedResult(p.bytes), loaded), "") << p.name;
    }
}

TEST(PixbufLoader, MaskedPixelsAreTransparentAndAPaletteStripIsOneRow) {
    const LoadResult masked = loadAtOnce(twoColourPicture(3, 1, {1, 0, 1}, true));
    ASSERT_TRUE(masked.loaded) << masked.message;
    EXPECT_TRUE(masked.hasAlpha);
    // The test expects opaque white for the set pixels and fully transparent black, colour zeroed
    // as well, for the one between them.
    EXPECT_EQ(masked.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255}));

    // A file with only a colour map loads as one row with one pixel per entry; only the first
    // pixel's colour is checked.
    const LoadResult strip = loadAtOnce(IffBuilder("ILBM").cmap({0xFF0000, 0x00FF00, 0x0000FF}).bytes());
    ASSERT_TRUE(strip.loaded) << strip.message;
    EXPECT_EQ(strip.width, 3);
    EXPECT_EQ(strip.height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(strip.rgba.begin(), strip.rgba.begin() + 3),
              (std::vector<std::uint8_t>{0xFF, 0x00, 0x00}));
}

TEST(PixbufLoader, IncrementalLoadHandsThePictureOverOnceAndHonoursASizeOfZero) {
    const Bytes picture = twoColourPicture(5, 2, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, false);
    // Seven-byte pieces split the header across increments, yet the picture must be prepared once
    // and updated once.
    const LoadResult whole = loadIncrementally(picture, 7);
    EXPECT_TRUE(whole.loaded);
    EXPECT_EQ(whole.preparedCalls, 1);
    EXPECT_EQ(whole.updatedCalls, 1);
    const LoadResult sizeOnly = loadIncrementally(picture, 7, true);
    // With a requested size of 0 the load still succeeds, so no error code is set, and no pixbuf
    // is prepared.
    EXPECT_EQ(sizeOnly.errorCode, -1) << sizeOnly.message;  // success, no error
    EXPECT_EQ(sizeOnly.preparedCalls, 0);
}

TEST(PixbufLoader, FailuresSayWhatIsWrong) {
    struct Case {
        const char* name;
        Bytes file;
        int code;
        const char* says;
    };
    // Fields in the same order as the bmhd calls in OracleTest: width, height, planes, masking,
    // compression, transparent colour; the 12 planes are what must be refused.
    BitmapHeader twelvePlanes{4, 4, 12, 0, 0, 0};
    const std::vector<Case> cases = {
        {"empty", {}, GDK_PIXBUF_ERROR_UNKNOWN_TYPE, "empty file"},
        {"not IFF", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
         "not an IFF \"FORM\" file"},
        {"sound", IffBuilder("8SVX").chunk("VHDR", Bytes(20, 0)).bytes(), GDK_PIXBUF_ERROR_UNKNOWN_TYPE,
         "\"8SVX\", not a picture"},
        {"short header", IffBuilder("ILBM").chunk("BMHD", Bytes(10, 0)).bytes(), GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         "\"BMHD\" is too short"},
        {"12 planes", IffBuilder("ILBM").bmhd(twelvePlanes).cmap({0}).body(Bytes(96, 0)).bytes(),
         GDK_PIXBUF_ERROR_CORRUPT_IMAGE, "12 bit planes"},
        {"empty colour map", IffBuilder("PBM ").chunk("CMAP", {}).bytes(), GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
         "\"CMAP\" has no entries"},
    };
    for (const Case& c : cases) {
        // Both ways of loading must fail with the same code and a message containing the same
        // words.
        for (const LoadResult& result : {loadAtOnce(c.file), loadIncrementally(c.file, 5)}) {
            EXPECT_FALSE(result.loaded) << c.name;
            EXPECT_EQ(result.errorCode, c.code) << c.name;
            EXPECT_NE(result.message.find(c.says), std::string::npos) << c.name << ": " << result.message;
        }
    }
}

TEST(PixbufLoader, KeepsNoMoreOfAFileThanItsLimit) {
    // A 1 MiB limit: two half-MiB appends fill it exactly and pass, one more byte fails with the
    // error checked below.
    pixbuf::FileBytes bytes(std::size_t{1} << 20);
    const Bytes block(std::size_t{1} << 19, 0);
    GError* error = nullptr;
    EXPECT_TRUE(bytes.append(block.data(), block.size(), &error));
    EXPECT_TRUE(bytes.append(block.data(), block.size(), &error));
    EXPECT_FALSE(bytes.append(block.data(), 1, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, "file is larger than 1 MiB, more than any picture needs");
    g_error_free(error);
    error = nullptr;
    EXPECT_TRUE(bytes.failed(&error));  // what stop_load reports: no picture from part of a file
    ASSERT_NE(error, nullptr);
    g_error_free(error);
}

// One kind of damage over every generated picture and corpus file: each
// damaged file through the incremental entry points, in pieces of a size that
// changes from file to file, and every third (of those that are not large
// pictures, whose decoding dominates the time) through the one-shot one.
void runDamage(void (*damage)(const Subject&, const DamageVisitor&)) {
    std::vector<Subject> subjects = generatedSubjects();
    for (auto& file : folderSubjects(VANTREL_CORPUS_DIR)) subjects.push_back(std::move(file));
    std::size_t cases = 0;
    std::vector<std::string> failures;
    // Only the first 20 failures are kept so the report stays readable; every case is still
    // checked and counted.
    const auto check = [&](const LoadResult& expected, const LoadResult& actual, const std::string& what) {
        const std::string problem = compareResults(expected, actual);
        if (!problem.empty() && failures.size() < 20) failures.push_back(what + ": " + problem);
    };
    for (const Subject& s : subjects) {
        damage(s, [&](const Bytes& damaged, const std::string& what) {
            const LoadResult expected = expectedResult(damaged);
            // The piece size runs from 1 to 5000 and moves with each case: for case 1, 7919 % 5000
            // is 2919, so the pieces are 2920 bytes.
            check(expected, loadIncrementally(damaged, 1 + (cases * 7919) % 5000), what);
            // Four RGBA bytes per pixel, so 4 << 18 bytes is 262144 expected pixels; pictures that
            // large or larger skip the one-shot load.
            if (cases % 3 == 0 && expected.rgba.size() < std::size_t{4} << 18) check(expected, loadAtOnce(damaged), what + " (at once)");
            ++cases;
        });
    }
    EXPECT_GT(cases, 1000u);
    // gtest streams the message only when the expectation fails, so front() is reached only when
    // failures holds at least one entry.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

// One test per kind of damage, so each is reported and can be run on its own.
TEST(PixbufLoaderDamage, Truncations) { runDamage(truncations); }
TEST(PixbufLoaderDamage, ShortBodies) { runDamage(shortBodies); }
TEST(PixbufLoaderDamage, ByteFlips) { runDamage(byteFlips); }
TEST(PixbufLoaderDamage, SizeRewrites) { runDamage(sizeRewrites); }
TEST(PixbufLoaderDamage, HeaderRewrites) { runDamage(headerRewrites); }

}  // namespace
}  // namespace vantrel::test
