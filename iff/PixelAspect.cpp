/*
 * Picks how many screen pixels each stored pixel covers: from the "CAMG" word when one was read,
 * else from the header's aspect fields when they are clearly 2:1 or 1:2, else square.
 */
#include "iff/PixelAspect.h"

namespace vantrel {
namespace {

constexpr std::uint32_t interlaceBit = 0x4;
constexpr std::uint32_t superHighBit = 0x20;
constexpr std::uint32_t highBit = 0x8000;

PixelAspect square(AspectSource source) { return {1, 1, source, 1, false}; }

PixelAspect fromDisplayMode(std::uint32_t mode) {
    const std::uint8_t across = (mode & superHighBit) != 0 ? 4 : (mode & highBit) != 0 ? 2 : 1;
    const bool interlaced = (mode & interlaceBit) != 0;
    const std::uint8_t down = interlaced ? 2 : 1;
    // A pixel's width goes with the rows per screen, its height with the columns.
    std::uint8_t width = down;
    std::uint8_t height = across;
    // Equal factors, as high-resolution interlaced (2, 2), reduce to 1:1; super-high interlaced
    // gives 2 by 4, reduced below to 1:2.
    if (width == height) width = height = 1;
    if (width == 2 && height == 4) {
        width = 1;
        height = 2;
    }
    return {width, height, AspectSource::DisplayMode, across, interlaced};
}

// x:y within a quarter of 2:1, that is 1.5 <= x / y <= 2.5.
bool nearlyTwice(unsigned x, unsigned y) { return 2 * x >= 3 * y && 2 * x <= 5 * y; }

PixelAspect fromHeader(std::uint8_t x, std::uint8_t y) {
    if (x != 0 && y != 0) {
        // Example: 20:11 gives 40 >= 33 and 40 <= 55, so 2:1; 10:11 fails both tests and stays
        // square.
        if (nearlyTwice(x, y)) return {2, 1, AspectSource::Header, 1, false};
        if (nearlyTwice(y, x)) return {1, 2, AspectSource::Header, 1, false};
    }
    return square(AspectSource::None);
}

}  // namespace

PixelAspect pixelAspect(const ImageInfo& info) {
    // A palette strip has no pixels of its own shape, so it is square whatever the mode or header
    // says.
    if (info.pixelMode == PixelMode::PaletteStrip) return square(AspectSource::None);
    if (info.displayModeGiven) return fromDisplayMode(info.displayMode);
    return fromHeader(info.xAspect, info.yAspect);
}

}  // namespace vantrel
