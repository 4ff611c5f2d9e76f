/*
 * Builds the aspect test pictures: a 6 x 4 body, a 16-colour palette and an optional CAMG chunk
 * are put together into a whole IFF file through IffBuilder, and aspectPictures pairs each file
 * with the aspect it must be shown with.
 */
#include "testkit/AspectPictures.h"

namespace vantrel::test {

namespace {

constexpr unsigned kWidth = 6;
constexpr unsigned kHeight = 4;

// Every pixel its own value where the colours allow, so that any misplaced
// repeat shows.
Bytes bodyFor(const std::string& form, const std::vector<bool>* mask) {
    std::vector<std::uint32_t> values;
    // Pixels 0, 1 and 6 get 0, 5 and 15; the i / 6 term shifts each row, so pixel 16 gets 2
    // instead of repeating pixel 0.
    for (unsigned i = 0; i < kWidth * kHeight; ++i) values.push_back((i * 5 + i / kWidth) % 16);
    if (form == "PBM ") return chunkyBody(values, kWidth, kHeight);
    if (form == "ACBM") return contiguousBody(values, kWidth, kHeight, 4, mask);
    return interleavedBody(values, kWidth, kHeight, 4, mask);
}

Bytes pictureWith(const std::string& form, std::uint8_t xAspect, std::uint8_t yAspect, const Bytes* displayMode,
                  bool masked) {
    std::vector<bool> mask;
    // Pixels 3, 10 and 17 are left out of the mask.
    for (unsigned i = 0; i < kWidth * kHeight; ++i) mask.push_back(i % 7 != 3);
    BitmapHeader header{kWidth, kHeight, static_cast<std::uint8_t>(form == "PBM " ? 8 : 4),
                        static_cast<std::uint8_t>(masked ? (form == "PBM " ? 2 : 1) : 0), 0, 0};
    header.xAspect = xAspect;
    header.yAspect = yAspect;
    std::vector<std::uint32_t> colours;
    // No channel carries into the next: colour 15 is 0xF1E3D5.
    for (std::uint32_t i = 0; i < 16; ++i) colours.push_back(i * 0x0F0D0B + 0x102030);
    IffBuilder builder(form);
    builder.bmhd(header).cmap(colours);
    if (displayMode != nullptr) builder.chunk("CAMG", *displayMode);
    return builder.body(bodyFor(form, masked && form != "PBM " ? &mask : nullptr)).bytes();
}

}  // namespace

std::vector<AspectPicture> aspectPictures() {
    Bytes interlaced;
    Bytes high;
    appendBigEndian32(interlaced, 0x00000004);
    appendBigEndian32(high, 0x00008000);
    std::vector<AspectPicture> pictures;
    for (const std::string form : {"ILBM", "PBM ", "ACBM"}) {
        const std::string name = form == "PBM " ? "pbm" : form == "ILBM" ? "ilbm" : "acbm";
        // The header aspect is 10:11 in both display-mode cases, so the expected 2:1 or 1:2 can
        // only come from the CAMG word.
        pictures.push_back({name + "-interlaced", pictureWith(form, 10, 11, &interlaced, false), 2, 1});
        pictures.push_back({name + "-high-masked", pictureWith(form, 10, 11, &high, true), 1, 2});
        pictures.push_back({name + "-header-20-11", pictureWith(form, 20, 11, nullptr, false), 2, 1});
    }
    return pictures;
}

}  // namespace vantrel::test
