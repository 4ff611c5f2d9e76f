/*
 * Runs the vantrel binary as users would. It checks that bad arguments give status 2 with nothing
 * written, that help and version text appear on stdout, that info --json is checked field by field
 * with jq, and that every kind of unreadable file gets its own wording on stderr.
 */
#include <gtest/gtest.h>

#include "tests/cli/CliHarness.h"

namespace vantrel::test {
namespace {

TEST(CommandLine, UsageErrorsExitWithStatus2) {
    // None of these files exist in the scratch folder, so each status 2 must come from the
    // arguments alone, before any input is opened.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", "a.iff"},
        {"info"},
        {"info", "--json=yes", "a.iff"},
        {"convert"},
        {"convert", "--colour", "a.iff"},
        {"convert", "-o", "x.png", "a.iff", "b.iff"},
        {"convert", "-o", "x.png", "-d", "out", "a.iff"},
        {"convert", "-j", "0", "a.iff"},
        {"convert", "a.iff", "-d"},
        {"thumbnail", "a.iff"},
        {"thumbnail", "a.iff", "b.png", "c.png"},
        {"thumbnail", "-s", "0", "a.iff", "b.png"},
        {"thumbnail", "--size=big", "a.iff", "b.png"},
    };
    ScratchDir dir;
    for (const auto& args : cases) {
        // dir.path("") is the folder's root with a trailing slash, so the binary runs where any
        // file it wrongly wrote would show up in names().
        const RunResult run = runVantrel(args, dir.path(""));
        // The first argument and the argument count identify which case failed.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]) << " " << args.size();
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_TRUE(dir.names().empty());
}

TEST(CommandLine, HelpAndVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"help", "convert"}, {"info", "--help"}, {"convert", "-h", "x"},
          {"thumbnail", "--help"}}) {
        const RunResult run = runVantrel(args);
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 is a starts-with test. "convert -h x" must still print help even
        // with a stray argument.
        EXPECT_EQ(run.out.rfind("Usage: vantrel", 0), 0u) << run.out;
    }
    const RunResult version = runVantrel({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vantrel 24.5.11\n");
}

TEST(CommandLine, InfoJsonParsesAndDescribesEachFile) {
    ScratchDir dir;
    // The header is 37 x 5, 4 planes, masking 2, ByteRun1 and transparent colour 3. The "ANNO"
    // text holds a double quote, so the JSON only parses if it is escaped. The three raw bytes
    // after the body make the walk end on "trailing bytes".
    dir.write("pic.iff", IffBuilder("ILBM")
                             .bmhd({37, 5, 4, 2, 1, 3})
                             .chunk("ANNO", {'h', 'i', '"'})
                             .cmap(std::vector<std::uint32_t>(16, 0x102030))
                             .body(Bytes(8))
                             .raw({0, 0, 0})
                             .bytes());
    dir.write("text.iff", {'n', 'o', 'p', 'e'});
    const RunResult run = runVantrel({"info", "--json", "pic.iff", "text.iff"}, dir.path(""));
    // Status 1 because text.iff fails, yet pic.iff must still be described in the output.
    EXPECT_EQ(run.status, 1);
    dir.write("info.json", Bytes(run.out.begin(), run.out.end()));
    // The output is saved and checked with jq -e, which exits non-zero when the expression is
    // false or null, so a single wrong field fails the check.
    const RunResult check = runProgram(
        "jq",
        {"-e",
         ".[0] | .width == 37 and .height == 5 and .planes == 4 and .pixelMode == \"Indexed\" and "
         ".compression == \"ByteRun1\" and .masking == \"transparent colour\" and .transparentColor == 3 and "
         ".colourMapSize == 16 and ([.chunks[].id] == [\"BMHD\", \"ANNO\", \"CMAP\", \"BODY\"]) and "
         ".chunks[1].size == 3 and .chunkWalkEnd == \"trailing bytes\"",
         "info.json"},
        dir.path(""));
    EXPECT_EQ(check.status, 0) << run.out << check.err;
    // The failing file still takes its place in the array, with an error field in place of its
    // description.
    EXPECT_EQ(runProgram("jq", {"-e", ".[1].error | test(\"not an IFF\")", "info.json"}, dir.path("")).status, 0);
}

// One file for each reason the parser gives, and the two ways a walk can end
// early, each with the words users read.
TEST(CommandLine, ExplainsWhyAFileCannotBeShown) {
    // The body claims 40 bytes but the last 10 are cut off, leaving 30, which is what the expected
    // message quotes.
    Bytes cutBody = IffBuilder().bmhd({16, 4, 1, 0, 0, 0}).cmap({0, 0xFFFFFF}).body(Bytes(40)).bytes();
    cutBody.resize(cutBody.size() - 10);
    // Each list is one colour short of what its mode needs: 31 for Extra Half-Brite, 63 for
    // 8-plane hold-and-modify.
    const std::vector<std::uint32_t> colours31(31, 0x808080), colours63(63, 0x808080);
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"riff.iff", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, "not an IFF \"FORM\" file"},
        {"short.iff", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}, "not an IFF \"FORM\" file"},
        {"sound.iff", IffBuilder("8SVX").chunk("VHDR", Bytes(20)).bytes(), "type \"8SVX\", not a picture"},
        {"headers.iff", IffBuilder().bmhd({8, 8, 1, 0, 0, 0}).bmhd({8, 8, 1, 0, 0, 0}).bytes(),
         "more than one bitmap header \"BMHD\""},
        {"stub.iff", IffBuilder().chunk("BMHD", Bytes(10)).bytes(), "\"BMHD\" is too short (10 bytes, needs 20)"},
        {"huge.iff", IffBuilder().bmhd({5000, 8, 1, 0, 0, 0}).bytes(), "is 5000 x 8 pixels, larger than 4096 x 4096"},
        {"flat.iff", IffBuilder().bmhd({8, 0, 1, 0, 0, 0}).bytes(), "width or height of 0"},
        {"packed.iff", IffBuilder().bmhd({8, 8, 1, 0, 2, 0}).bytes(), "unknown compression method 2"},
        {"acbm.iff", IffBuilder("ACBM").bmhd({8, 8, 1, 0, 1, 0}).bytes(), "compressed \"ACBM\""},
        {"planes.iff", IffBuilder().bmhd({8, 8, 12, 0, 0, 0}).body(Bytes(8)).bytes(), "12 bit planes"},
        {"bodies.iff", IffBuilder().body({}).chunk("ABIT", {}).bytes(), "more than one picture body"},
        {"twomaps.iff", IffBuilder().cmap({1}).cmap({2}).bytes(), "more than one colour map"},
        {"flatmap.iff", IffBuilder().bmhd({8, 8, 0, 0, 0, 0}).body({}).bytes(),
         "no bit planes and no colour map \"CMAP\""},
        {"nothing.iff", IffBuilder().chunk("ANNO", {}).bytes(), "no bitmap header \"BMHD\" and no colour map"},
        {"nobody.iff", IffBuilder().bmhd({8, 8, 1, 0, 0, 0}).cmap({0, 1}).bytes(), "no picture body"},
        {"cut.iff", cutBody, "cut short inside chunk \"BODY\" (40 bytes claimed, 30 present)"},
        {"unsized.iff", IffBuilder().bmhd({8, 8, 1, 0, 0, 0}).cmap({0, 1}).rawChunk("BODY", 0xFFFFFFFF, {}).bytes(),
         "chunk \"BODY\" has no usable size (0xFFFFFFFF): no picture body"},
        {"nocmap.iff", IffBuilder().bmhd({8, 8, 4, 0, 0, 0}).body(Bytes(64)).bytes(),
         "no colour map \"CMAP\" for its 4 bit planes"},
        {"ham.iff", IffBuilder().bmhd({8, 8, 6, 0, 0, 0}).camg(0x800).cmap({0, 1, 2}).body(Bytes(8)).bytes(),
         "hold-and-modify picture with a colour map of 3 colours (needs 16)"},
        {"ham8.iff", IffBuilder().bmhd({8, 8, 8, 0, 0, 0}).camg(0x800).cmap(colours63).body(Bytes(8)).bytes(),
         "hold-and-modify picture with a colour map of 63 colours (needs 64)"},
        {"ehb.iff", IffBuilder().bmhd({8, 8, 6, 0, 0, 0}).camg(0x80).cmap(colours31).body(Bytes(8)).bytes(),
         "Extra Half-Brite picture with a colour map of 31 colours (needs 32)"},
        {"empty.iff", {}, "empty file"},
    };
    // All the files go to one info run in case order, so the error lines come out in the same
    // order as the cases.
    ScratchDir dir;
    std::vector<std::string> args{"info"};
    for (const auto& c : cases) args.push_back(dir.write(c.name, c.file));
    const RunResult run = runVantrel(args);
    // Every file fails, so nothing is described on stdout and the run ends with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    for (const auto& c : cases)
        EXPECT_NE(run.err.find(std::string(c.name) + ": " ), std::string::npos) << c.name;
    // Walks stderr one line at a time: the nth line must hold the nth case's reason.
    std::size_t line = 0;
    for (const auto& c : cases) {
        const std::size_t end = run.err.find('\n', line);
        const std::string message = run.err.substr(line, end - line);
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
        line = end + 1;
    }
}

}  // namespace
}  // namespace vantrel::test
