/*
 * Joins mapping, parsing and decoding. parseBytes runs the parser and turns a refusal into a user
 * sentence. loadPicture maps and then parses. decodeToPixels sizes a zeroed buffer from outputSize
 * and lets decodePicture fill it bottom-up, and DecodedPicture::view addresses that buffer top row
 * first.
 */
#include "picture/Picture.h"

#include "decode/Decoder.h"
#include "iff/Parser.h"
#include "picture/Diagnosis.h"

namespace vantrel::picture {

bool parseBytes(const std::uint8_t* begin, const std::uint8_t* end, ImageInfo& info, std::string& error,
                Refusal& refusal) {
    if (parsePicture(info, begin, end, refusal)) return true;
    // The explanation reads info as the refused walk left it, so its figures are those the parser
    // had gathered.
    error = explainRejection(begin, end, info, refusal);
    return false;
}

bool parseBytes(const std::uint8_t* begin, const std::uint8_t* end, ImageInfo& info, std::string& error) {
    Refusal refusal;
    return parseBytes(begin, end, info, error, refusal);
}

bool loadPicture(const std::string& path, Picture& picture, std::string& error) {
    // Parses only when mapping succeeded; error holds the reason from whichever step failed.
    return picture.file.open(path, error) && parseBytes(picture.file.begin(), picture.file.end(), picture.info, error);
}

PixelView DecodedPicture::view() const {
    // The last row in memory is the top. For example, width 4 and height 3 give top at word 8 and
    // stride -4.
    const std::uint32_t* top = words.data() + std::size_t{width} * (height - 1);
    return {top, -static_cast<std::ptrdiff_t>(width), width, height};
}

bool decodeToPixels(const ImageInfo& info, DecodedPicture& out, std::string& error) {
    const OutputSize size = outputSize(info);
    // outputSize gives 0 for a colour map without entries, and nothing can be decoded from it.
    if (size.width == 0 || size.height == 0) {
        error = "colour map \"CMAP\" has no entries: nothing to show";
        return false;
    }
    out.width = size.width;
    out.height = size.height;
    out.words.assign(std::size_t{size.width} * size.height, 0);
    decodePicture(info, out.words.data());
    return true;
}

}  // namespace vantrel::picture
