/*
 * Sets the speed each benchmark row must reach. kindOf sorts a parsed picture into a kind and
 * bandOf groups SIMD tiers; targetFor looks up the two bounds for that pair, and describe and met
 * turn them into table text and a pass or fail.
 */
#include "bench/Targets.h"

#include <cstdio>

namespace vantrel::bench {
namespace {

enum class Kind { Planar, MaskedPlanar, Chunky, Huge256, PlainPbm, None };

Kind kindOf(const ImageInfo& info) {
    // The order of these checks matters. A plain "PBM " of 8 planes or fewer is classed as
    // PlainPbm before the size test, even at 4096x4096.
    if (info.pixelMode == PixelMode::PaletteStrip) return Kind::None;
    if (info.formType == FormType::Pbm && info.compression == 0 && info.planeCount <= 8) return Kind::PlainPbm;
    // The product is done in 32 bits; 4096 * 4096 = 16777216 fits.
    const bool huge = std::uint32_t{info.width} * info.height >= 4096u * 4096u;
    if (huge && info.pixelMode == PixelMode::Indexed && info.planeCount == 8) return Kind::Huge256;
    if (info.formType == FormType::Pbm) return Kind::Chunky;
    return info.masking != 0 ? Kind::MaskedPlanar : Kind::Planar;
}

enum class Band { Avx512, Avx2, Baseline };

Band bandOf(SimdLevel tier) {
    switch (tier) {
        case SimdLevel::Avx512: return Band::Avx512;
        case SimdLevel::Avx2:
        case SimdLevel::Avx2Gfni: return Band::Avx2;
        // Every other tier falls to Baseline.
        default: return Band::Baseline;  // SSE2 and NEON
    }
}

std::string ratio(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%gx", value);
    return text;
}

}  // namespace

Target targetFor(const ImageInfo& info, SimdLevel tier) {
    const Band band = bandOf(tier);
    const auto byBand = [band](double avx512, double avx2, double baseline) {
        return band == Band::Avx512 ? avx512 : band == Band::Avx2 ? avx2 : baseline;
    };
    switch (kindOf(info)) {
        // Each entry is {overFfmpeg, overMemset}. For example a planar picture on AVX2 needs 2x
        // ffmpeg and has no memset bound.
        case Kind::Planar: return {byBand(2, 2, 1.2), byBand(2, 0, 0)};
        case Kind::MaskedPlanar: return {byBand(2, 1.5, 1.2), byBand(2, 0, 0)};
        case Kind::Chunky: return {byBand(2, 1.2, 1.2), 0};
        case Kind::Huge256: return {0, byBand(4, 6, 8)};
        case Kind::PlainPbm: return {0, byBand(2.5, 7, 8)};
        case Kind::None: break;
    }
    return {};
}

std::string describe(const Target& target) {
    std::string text;
    if (target.overFfmpeg > 0) text = "≥ " + ratio(target.overFfmpeg) + " ffmpeg";
    if (target.overMemset > 0) text += (text.empty() ? "≤ " : " or ≤ ") + ratio(target.overMemset) + " memset";
    return text.empty() ? "none" : text;
}

bool met(const Target& target, double ffmpegRatio, double memsetRatio) {
    // A target with neither bound is always met.
    if (target.overFfmpeg <= 0 && target.overMemset <= 0) return true;
    const bool fast = target.overFfmpeg > 0 && ffmpegRatio > 0 && ffmpegRatio >= target.overFfmpeg;
    // Either condition is enough; a bound or ratio of 0 or less never counts.
    const bool nearFill = target.overMemset > 0 && memsetRatio > 0 && memsetRatio <= target.overMemset;
    return fast || nearFill;
}

}  // namespace vantrel::bench
