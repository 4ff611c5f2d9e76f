// The pixel aspect rule: the display mode's resolution and interlace bits
// when the file has a display mode, else the header's aspect fields when they
// are clearly 2:1 or 1:2.
#include <gtest/gtest.h>

#include "iff/Parser.h"
#include "iff/PixelAspect.h"
#include "tests/core/GuardedDecode.h"

namespace vantrel::test {
namespace {

Bytes picture(std::uint8_t xAspect, std::uint8_t yAspect, const Bytes& displayMode = {}) {
    BitmapHeader header{16, 4, 1, 0, 0, 0};
    header.xAspect = xAspect;
    header.yAspect = yAspect;
    IffBuilder builder("ILBM");
    builder.bmhd(header).cmap({0x000000, 0xFFFFFF});
    if (!displayMode.empty()) builder.chunk("CAMG", displayMode);
    return builder.body(Bytes(16, 0)).bytes();
}

Bytes word(std::uint32_t value) {
    Bytes bytes;
    appendBigEndian32(bytes, value);
    return bytes;
}

PixelAspect aspectOf(const Bytes& file) {
    const Decoded parsed = parseGuarded(file);
    EXPECT_TRUE(parsed.ok);
    return pixelAspect(parsed.info);
}

TEST(PixelAspect, FromTheDisplayModesResolutionAndInterlaceBitsOnly) {
    struct Case {
        std::uint32_t mode;
        unsigned width, height, resolution;
        bool interlaced;
    };
    const Case cases[] = {
        {0x00000000, 1, 1, 1, false},  // low resolution
        {0x00000004, 2, 1, 1, true},   // low, interlaced: 320 x 400
        {0x00008000, 1, 2, 2, false},  // high: 640 x 256
        {0x00008004, 1, 1, 2, true},   // high, interlaced
        {0x00000020, 1, 4, 4, false},  // super-high
        {0x00008020, 1, 4, 4, false},  // super-high as the system writes it, with the high bit
        {0x00008024, 1, 2, 4, true},   // super-high, interlaced
        // Hold-and-modify, Extra Half-Brite and monitor bits change nothing.
        {0x00029804, 1, 1, 2, true},
        {0x00011084, 2, 1, 1, true},
        {0xFFFF7FDB, 1, 1, 1, false},  // every other bit set
    };
    for (const Case& c : cases) {
        const PixelAspect aspect = aspectOf(picture(20, 11, word(c.mode)));
        EXPECT_EQ(aspect.width, c.width) << std::hex << c.mode;
        EXPECT_EQ(aspect.height, c.height) << std::hex << c.mode;
        EXPECT_EQ(aspect.horizontalResolution, c.resolution) << std::hex << c.mode;
        EXPECT_EQ(aspect.interlaced, c.interlaced) << std::hex << c.mode;
        EXPECT_EQ(aspect.source, AspectSource::DisplayMode);
    }
}

TEST(PixelAspect, FromTheHeaderOnlyWhenClearlyTwoToOneOrOneToTwo) {
    struct Case {
        std::uint8_t x, y;
        unsigned width, height;
    };
    const Case cases[] = {
        {20, 11, 2, 1}, {3, 2, 2, 1},    {5, 2, 2, 1},    // 1.82, and the tolerance's edges 1.5 and 2.5
        {29, 20, 1, 1}, {51, 20, 1, 1},                    // 1.45 and 2.55: just outside
        {31, 20, 2, 1}, {49, 20, 2, 1},                    // 1.55 and 2.45: just inside
        {10, 22, 1, 2}, {2, 3, 1, 2},    {2, 5, 1, 2},    // 1:2.2, 1:1.5, 1:2.5
        {20, 29, 1, 1}, {20, 51, 1, 1},                    // just outside the other way
        {10, 11, 1, 1}, {1, 1, 1, 1},    {0, 11, 1, 1},  {11, 0, 1, 1}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        const PixelAspect aspect = aspectOf(picture(c.x, c.y));
        EXPECT_EQ(aspect.width, c.width) << int{c.x} << ":" << int{c.y};
        EXPECT_EQ(aspect.height, c.height) << int{c.x} << ":" << int{c.y};
        EXPECT_EQ(aspect.source, c.width == c.height ? AspectSource::None : AspectSource::Header);
    }
}

TEST(PixelAspect, ADisplayModeOutweighsTheHeaderAndOnlyAWholeOneCounts) {
    // A display mode of 0 is low resolution, not "none": the header's 2:1 is not taken.
    EXPECT_EQ(aspectOf(picture(20, 11, word(0))).width, 1u);
    // A "CAMG" that is not 4 bytes is no display mode.
    const PixelAspect odd = aspectOf(picture(20, 11, Bytes(8, 0)));
    EXPECT_EQ(odd.source, AspectSource::Header);
    EXPECT_EQ(odd.width, 2u);
    // A colour map shown as a strip has square pixels whatever the file says.
    const Bytes strip = IffBuilder("ILBM").cmap({1, 2, 3}).chunk("CAMG", word(0x4)).bytes();
    const PixelAspect stripAspect = aspectOf(strip);
    EXPECT_EQ(stripAspect.width, 1u);
    EXPECT_EQ(stripAspect.height, 1u);
}

}  // namespace
}  // namespace vantrel::test
