// vantrel thumbnail: the freedesktop thumbnailer entry point. One picture in,
// one PNG out that fits SIZE x SIZE; on any failure a non-zero status and no
// output file at all.
#include <string>

#include "cli/Args.h"
#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/OutputFile.h"
#include "cli/PngWriter.h"
#include "cli/Scale.h"
#include "decode/Premultiply.h"
#include "iff/PixelAspect.h"
#include "picture/Aspect.h"
#include "picture/Picture.h"

namespace vantrel::cli {

const char* const thumbnailHelp = R"(Usage: vantrel thumbnail [-s SIZE] [--pixels] INPUT OUTPUT

Writes a PNG thumbnail of INPUT to OUTPUT: the picture in its true proportions
(pixels of screen modes that were not square stretched by their aspect, a 320
x 400 interlaced picture shown as 640 x 400), scaled to fit within SIZE x SIZE
pixels keeping that shape, never enlarged, shrunk by area averaging. File
managers call this through vantrel.thumbnailer.

Options:
  -s, --size SIZE   the largest width and height (default 256)
      --pixels      keep the stored proportions: every pixel taken as square
  -h, --help        show this help

Example:
  vantrel thumbnail -s 128 picture.iff /tmp/thumb.png
)";

namespace {

constexpr unsigned defaultSize = 256;
constexpr unsigned largestSize = 16384;

// The decoded picture shrunk to fit: premultiplied for averaging, so that
// transparent pixels add no dark fringe, and back to straight alpha after.
bool shrink(picture::DecodedPicture& decoded, ThumbnailSize size, std::vector<std::uint32_t>& out,
            std::string& error) {
    premultiplyPixels(decoded.words.data(), decoded.words.size());
    if (!scaleDown(decoded.view(), size, out, error)) return false;
    unpremultiplyPixels(out.data(), out.size());
    return true;
}

// The shape the thumbnail keeps: the picture as shown, or as stored.
ThumbnailSize wholeSize(const ImageInfo& info, const picture::DecodedPicture& decoded, bool storedPixels) {
    if (storedPixels) return {decoded.width, decoded.height};
    const picture::ShownSize shown = picture::shownSize(info);
    return {shown.width, shown.height};
}

// A picture that fits as it is shown: each pixel repeated, no new colours.
void repeatWhole(const ImageInfo& info, const picture::DecodedPicture& decoded, std::vector<std::uint32_t>& out) {
    const picture::ShownSize shown = picture::shownSize(info);
    out.assign(std::size_t{shown.width} * shown.height, 0);
    picture::repeatPixels(decoded.view(), pixelAspect(info), out.data(), static_cast<std::ptrdiff_t>(shown.width));
}

std::string makeThumbnail(const std::string& input, const std::string& output, unsigned box, bool storedPixels) {
    picture::Picture loaded;
    picture::DecodedPicture decoded;
    std::vector<std::uint32_t> scaled;
    OutputFile file;
    std::string error;
    if (!picture::loadPicture(input, loaded, error) || !picture::decodeToPixels(loaded.info, decoded, error))
        return error;
    if (picture::isSameFile(output, loaded.file))
        return "refusing to overwrite the input with its own output " + output;
    const ThumbnailSize whole = wholeSize(loaded.info, decoded, storedPixels);
    const ThumbnailSize size = fitWithin(whole.width, whole.height, box);
    picture::PixelView view = decoded.view();
    if (size.width != whole.width || size.height != whole.height) {
        // Stretched and shrunk in one pass: each axis scaled by its own factor.
        if (!shrink(decoded, size, scaled, error)) return error;
        view = picture::PixelView{scaled.data(), static_cast<std::ptrdiff_t>(size.width), size.width, size.height};
    } else if (size.width != decoded.width || size.height != decoded.height) {
        repeatWhole(loaded.info, decoded, scaled);
        view = picture::PixelView{scaled.data(), static_cast<std::ptrdiff_t>(size.width), size.width, size.height};
    }
    if (!file.create(output, error) || !writePng(file.stream(), view, error) || !file.commit(error)) return error;
    return "";
}

}  // namespace

int runThumbnail(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    if (auto error = parseArgs(args, {{'s', "size", true}, {0, "pixels", false}}, parsed))
        return usageError("thumbnail", *error);
    if (parsed.operands.size() != 2) return usageError("thumbnail", "needs an INPUT and an OUTPUT file");
    unsigned box = defaultSize;
    if (parsed.has("size")) {
        const auto size = parseCount(parsed.value("size"), 1, largestSize);
        if (!size) return usageError("thumbnail", "-s needs a size from 1 to " + std::to_string(largestSize));
        box = *size;
    }
    const std::string& input = parsed.operands[0];
    const std::string message = makeThumbnail(input, parsed.operands[1], box, parsed.has("pixels"));
    if (message.empty()) return exitSuccess;
    reportError(input, message);
    return exitFailure;
}

}  // namespace vantrel::cli
