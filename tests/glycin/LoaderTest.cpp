// The glycin loader program over a real peer-to-peer D-Bus connection:
// every generated picture and corpus file gives the library's pixels, failures
// are D-Bus errors that say what is wrong, and damaged files (a sample of
// every kind, through one loader as glycin would send them one by one) never
// bring it down.
#include <gtest/gtest.h>

#include "testkit/CorpusPresence.h"
#include "iff/Parser.h"
#include "testkit/DamageCases.h"
#include "testkit/AspectPictures.h"
#include "testkit/ShownPixels.h"
#include "tests/glycin/GlycinSide.h"

namespace vantrel::test {
namespace {

TEST(GlycinLoader, GivesTheLibrarysPixelsForEveryPicture) {
    std::vector<Subject> subjects = generatedSubjects();
    for (auto& file : folderSubjects(VANTREL_CORPUS_DIR)) subjects.push_back(std::move(file));
    int rgb = 0, rgba = 0;
    for (const Subject& s : subjects) {
        GlycinSide glycin;  // one loader per picture, as glycin starts them
        ASSERT_TRUE(glycin.connected());
        const LoaderAnswer answer = glycin.load(s.bytes);
        EXPECT_EQ(compareAnswers(expectedAnswer(s.bytes), answer), "") << s.name;
        EXPECT_EQ(answer.formatName.rfind("Amiga IFF (", 0), 0u) << s.name;
        ++(answer.memoryFormat == 7 ? rgb : rgba);
    }
    EXPECT_GT(rgb, 10);
    EXPECT_GT(rgba, 5);
}

// Init's size and the frame are the shown picture: each pixel repeated.
TEST(GlycinLoader, ShowsPicturesInTheirTrueProportions) {
    for (const AspectPicture& p : aspectPictures()) {
        ImageInfo info{};
        ASSERT_TRUE(parsePicture(info, p.bytes.data(), p.bytes.data() + p.bytes.size())) << p.name;
        const ShownPixels stored = storedPixels(info);
        GlycinSide glycin;
        const LoaderAnswer answer = glycin.load(p.bytes);
        EXPECT_EQ(answer.width, stored.width * p.across) << p.name;
        EXPECT_EQ(answer.height, stored.height * p.down) << p.name;
        EXPECT_EQ(compareAnswers(expectedAnswer(p.bytes), answer), "") << p.name;
    }
}

TEST(GlycinLoader, ReadsTheFileFromASocketAsGlycinSendsIt) {
    const Subject largest = [] {
        std::vector<Subject> all = generatedSubjects();
        return *std::max_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.bytes.size() < b.bytes.size(); });
    }();
    GlycinSide glycin;
    EXPECT_EQ(compareAnswers(expectedAnswer(largest.bytes), glycin.load(largest.bytes, true)), "") << largest.name;
}

TEST(GlycinLoader, FailuresAreErrorsThatSayWhatIsWrong) {
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "org.gnome.glycin.Error.UnsupportedImageFormat", "empty file"},
        {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "org.gnome.glycin.Error.UnsupportedImageFormat",
         "not an IFF \"FORM\" file"},
        {"short header", IffBuilder("ILBM").chunk("BMHD", Bytes(10, 0)).bytes(), "org.gnome.glycin.Error.LoadingError",
         "\"BMHD\" is too short"},
        {"empty colour map", IffBuilder("PBM ").chunk("CMAP", {}).bytes(), "org.gnome.glycin.Error.LoadingError",
         "\"CMAP\" has no entries"},
    };
    GlycinSide glycin;
    for (const Case& c : cases) {
        const LoaderAnswer answer = glycin.load(c.file);
        EXPECT_FALSE(answer.loaded) << c.name;
        EXPECT_EQ(answer.errorName, c.error) << c.name;
        EXPECT_NE(answer.message.find(c.says), std::string::npos) << c.name << ": " << answer.message;
    }
    // After failures the same loader still serves a good picture.
    const Bytes good = twoColourPicture(3, 1, {1, 0, 1}, true);
    EXPECT_EQ(compareAnswers(expectedAnswer(good), glycin.load(good)), "");
}

TEST(GlycinLoader, AnswersOnlyItsOwnMethodsInOrder) {
    GlycinSide glycin;
    EXPECT_NE(glycin.call("Frame", g_variant_new("(@a{sv})", g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)))
                  .find("before a successful Init"),
              std::string::npos);
    EXPECT_NE(glycin.call("Save", nullptr).find("UnknownMethod"), std::string::npos);
    EXPECT_NE(glycin.call("Init", g_variant_new("(s)", "wrong")).find("UnknownMethod"), std::string::npos);
}

TEST(GlycinLoader, RefusesAFileLargerThanAnyPicture) {
    Bytes huge = twoColourPicture(3, 1, {1, 0, 1}, true);
    huge.resize((std::size_t{256} << 20) + 1);
    GlycinSide glycin;
    const LoaderAnswer answer = glycin.load(huge);
    EXPECT_NE(answer.message.find("larger than 256 MiB"), std::string::npos) << answer.message;
}

// Every tenth damaged file of each kind over the generated pictures and the
// corpus, all through one loader.
TEST(GlycinLoaderDamage, EveryKindSampled) {
    std::vector<Subject> subjects = generatedSubjects();
    for (auto& file : folderSubjects(VANTREL_CORPUS_DIR)) subjects.push_back(std::move(file));
    GlycinSide glycin;
    std::size_t cases = 0, tried = 0;
    std::vector<std::string> failures;
    for (const Subject& s : subjects) {
        allDamage(s, [&](const Bytes& damaged, const std::string& what) {
            if (cases++ % 10 != 0) return;
            ++tried;
            const std::string problem = compareAnswers(expectedAnswer(damaged), glycin.load(damaged));
            if (!problem.empty() && failures.size() < 20) failures.push_back(what + ": " + problem);
        });
    }
    EXPECT_GT(tried, 1000u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

}  // namespace
}  // namespace vantrel::test
