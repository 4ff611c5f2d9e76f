// The speed each benchmark row must reach at the tier it ran at, by kind of
// picture: planar, planar and masked, chunky ("PBM "), the 4096x4096
// 256-colour picture and the plain 256-colour "PBM ", whose floor is the
// memset because ffmpeg only copies its bytes.
#pragma once

#include <string>

#include "decode/Simd.h"
#include "iff/ImageInfo.h"

namespace vantrel::bench {

// Met when ffmpeg's time over Vantrel's is at least overFfmpeg, or when
// Vantrel's time over the memset's is at most overMemset; a bound of 0 does
// not apply, and a target with neither is none.
struct Target {
    double overFfmpeg = 0;
    double overMemset = 0;
};

Target targetFor(const ImageInfo& info, SimdLevel tier);

// "≥ 1.2x ffmpeg", "≤ 6x memset", "≥ 2x ffmpeg or ≤ 2x memset", or "none".
std::string describe(const Target& target);

// ffmpegRatio is ffmpeg's time over Vantrel's, memsetRatio Vantrel's over the
// memset's; either is 0 or less when it was not measured.
bool met(const Target& target, double ffmpegRatio, double memsetRatio);

}  // namespace vantrel::bench
