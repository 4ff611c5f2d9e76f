#include "codec/Picture.h"

#include "iff/Parser.h"

namespace vantrel::codec {
namespace {

// "FORM", its length, the form type and at least the first two bytes of a chunk.
constexpr std::uint64_t smallestPicture = 14;

bool acceptBytes(Picture& picture) {
    const std::uint8_t* begin = picture.bytes.data;
    if (picture.bytes.size < smallestPicture) return false;
    if (!parsePicture(picture.info, begin, begin + static_cast<std::size_t>(picture.bytes.size))) return false;
    picture.size = outputSize(picture.info);
    return picture.size.width != 0;  // an empty colour map has nothing to show
}

}  // namespace

HRESULT readPicture(IStream* stream, Picture& picture, HRESULT notPicture) {
    const HRESULT status = readWholeStream(stream, picture.bytes);
    if (FAILED(status)) return status;
    if (acceptBytes(picture)) return S_OK;
    freeStreamBytes(picture.bytes);
    return notPicture;
}

void freePicture(Picture& picture) { freeStreamBytes(picture.bytes); }

PictureFacts pictureFacts(const Picture& picture) {
    const std::uint32_t planes = picture.info.planeCount;
    return {picture.size.width, picture.size.height, planes != 0 ? planes : 24u};
}

}  // namespace vantrel::codec
