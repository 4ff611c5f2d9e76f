// Pictures whose pixels were not square: the thumbnail shows them in their
// true proportions unless asked for the stored pixels, convert keeps the
// stored pixels unless asked for the proportions, and info says which.
#include <gtest/gtest.h>

#include "iff/Parser.h"
#include "tests/cli/CliHarness.h"
#include "testkit/AspectPictures.h"
#include "testkit/ShownPixels.h"

namespace vantrel::test {
namespace {

// Words 0xAARRGGBB, top row first, as the RGBA bytes a PNG reads back as.
Rgba rgbaOf(const ShownPixels& pixels) {
    // Bytes come out in R, G, B, A order by shifting 16, 8, 0 and then 24. For example, 0xFF3366CC
    // becomes 33 66 CC FF.
    Rgba out;
    out.width = pixels.width;
    out.height = pixels.height;
    for (const std::uint32_t word : pixels.words)
        for (unsigned shift : {16u, 8u, 0u, 24u}) out.bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    return out;
}

// A mismatch in the pixel bytes is reported only as true or false, with `what` naming the picture
// and the command.
void expectSame(const Rgba& png, const Rgba& expected, const std::string& what) {
    EXPECT_EQ(png.width, expected.width) << what;
    EXPECT_EQ(png.height, expected.height) << what;
    EXPECT_TRUE(png.bytes == expected.bytes) << what;
}

// For each picture the stored pixels come from the parser, and the expected shown image repeats
// each pixel p.across times across and p.down times down. Each command's PNG must match one of the
// two.
TEST(Aspect, ThumbnailsRepeatEachPixelAndConvertKeepsThemUnlessAsked) {
    for (const AspectPicture& p : aspectPictures()) {
        ScratchDir dir;
        const std::string input = dir.write(p.name + ".iff", p.bytes);
        ImageInfo info{};
        ASSERT_TRUE(parsePicture(info, p.bytes.data(), p.bytes.data() + p.bytes.size())) << p.name;
        const ShownPixels storedWords = storedPixels(info);
        const Rgba stored = rgbaOf(storedWords);
        const Rgba shown = rgbaOf(repeatEachPixel(storedWords, p.across, p.down));
        // thumbnail [options] INPUT OUTPUT; convert [options] INPUT -o OUTPUT
        const auto run = [&](std::vector<std::string> args, const std::string& output) {
            args.push_back(input);
            if (args.front() == "convert") args.push_back("-o");
            args.push_back(dir.path(output));
            const RunResult result = runVantrel(args);
            EXPECT_EQ(result.status, 0) << p.name << ": " << result.err;
            return readPng(dir.path(output));
        };
        expectSame(run({"thumbnail"}, "thumb.png"), shown, p.name + " thumbnail");
        expectSame(run({"thumbnail", "--pixels"}, "pixels.png"), stored, p.name + " thumbnail --pixels");
        expectSame(run({"convert"}, "stored.png"), stored, p.name + " convert");
        expectSame(run({"convert", "--aspect"}, "shown.png"), shown, p.name + " convert --aspect");
    }
}

// 320 x 400 interlaced is seen as 640 x 400; 640 x 200 high resolution as 640 x 400.
TEST(Aspect, ThumbnailsStretchBeforeTheyFitTheBox) {
    // The thumbnail scales the longer side to 256. A shown size of 640 x 400 gives 256 x 160,
    // stored 320 x 400 gives 205 x 256 (256 * 0.8 = 204.8 rounded), and stored 640 x 200 gives 256
    // x 80.
    struct Case {
        const char* name;
        std::uint16_t width, height;
        std::uint32_t mode;
        std::uint32_t shownWidth, shownHeight, pixelsWidth, pixelsHeight;
    } cases[] = {
        {"low, interlaced", 320, 400, 0x4, 256, 160, 205, 256},
        {"high", 640, 200, 0x8000, 256, 160, 256, 80},
    };
    for (const Case& c : cases) {
        Bytes mode;
        appendBigEndian32(mode, c.mode);
        // Every pixel has value 1, so every output pixel should be colour 0x3366CC. The centre
        // pixel's blue byte must stay 0xCC however the image was scaled.
        const std::vector<std::uint32_t> values(std::size_t{c.width} * c.height, 1);
        // The header fields are width, height, one plane, no masking, no compression and
        // transparent colour 0.
        const Bytes picture = IffBuilder("ILBM")
                                  .bmhd({c.width, c.height, 1, 0, 0, 0})
                                  .cmap({0x000000, 0x3366CC})
                                  .chunk("CAMG", mode)
                                  .body(interleavedBody(values, c.width, c.height, 1))
                                  .bytes();
        ScratchDir dir;
        const std::string input = dir.write("in.iff", picture);
        ASSERT_EQ(runVantrel({"thumbnail", input, dir.path("shown.png")}).status, 0);
        ASSERT_EQ(runVantrel({"thumbnail", "--pixels", input, dir.path("pixels.png")}).status, 0);
        const Rgba shown = readPng(dir.path("shown.png"));
        const Rgba pixels = readPng(dir.path("pixels.png"));
        EXPECT_EQ(shown.width, c.shownWidth) << c.name;
        EXPECT_EQ(shown.height, c.shownHeight) << c.name;
        EXPECT_EQ(pixels.width, c.pixelsWidth) << c.name;
        EXPECT_EQ(pixels.height, c.pixelsHeight) << c.name;
        EXPECT_EQ(shown.pixel(shown.width / 2, shown.height / 2)[2], 0xCC) << c.name << ": no colour of its own";
    }
}

TEST(Aspect, InfoSaysTheAspectItsOriginAndTheShownSize) {
    ScratchDir dir;
    std::vector<std::string> inputs;
    for (const AspectPicture& p : aspectPictures()) inputs.push_back(dir.write(p.name + ".iff", p.bytes));
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    // All the aspect pictures are described in one info run, and the text must show each aspect
    // with its source.
    const RunResult text = runVantrel(args);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("pixel aspect:   2:1 (low resolution, interlaced): shown as 12 x 4"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("pixel aspect:   1:2 (high resolution): shown as 6 x 8"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("pixel aspect:   2:1 (the header's aspect 20:11): shown as 12 x 4"), std::string::npos)
        << text.out;
    // A display mode of zero is reported as "none".
    EXPECT_NE(text.out.find("display mode:   0x00000000 (none)"), std::string::npos) << text.out;

    // The same files again with "--json" right after the command name. The first picture's aspect
    // must appear as one exact JSON object.
    args.insert(args.begin() + 1, "--json");
    const RunResult json = runVantrel(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"pixelAspect\": {\"width\": 2, \"height\": 1, \"from\": \"display mode\", "
                            "\"description\": \"low resolution, interlaced\", \"shownWidth\": 12, "
                            "\"shownHeight\": 4}"),
              std::string::npos)
        << json.out;
    // At least one picture must take its aspect from the header rather than the display mode.
    EXPECT_NE(json.out.find("\"from\": \"header\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace vantrel::test
