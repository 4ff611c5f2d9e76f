/*
 * Decides whether a memory block holds a showable IFF picture: it checks the 12-byte group header,
 * walks the chunks and hands each to the rule for its ID, which fills the shared ImageInfo or
 * refuses, then lets selectPixelMode choose the decode path. The order of chunks matters because
 * rules read what earlier ones wrote: line palettes and "SPRT" count only after a "BMHD" with
 * planes, and "SHAM" reads the "CAMG" seen before it. Pointers stored in the record point into the
 * caller's bytes; nothing is copied.
 */
#include "iff/Parser.h"

#include "iff/BitmapHeader.h"
#include "iff/ByteOrder.h"
#include "iff/ChunkWalk.h"
#include "iff/PixelMode.h"

namespace vantrel {
namespace {

constexpr std::uint16_t maxSide = 4096;
constexpr std::uint32_t linePaletteBytes = 32;
constexpr std::uint32_t interlaceBit = 0x4;

constexpr RefusalReason take = RefusalReason::None;

// Clears the fields whose zero or null marks something as not yet met; height, masking,
// compression and the rest are written together with the field that guards them.
void resetRecord(ImageInfo& info) {
    info.width = 0;
    info.planeCount = 0;
    info.paletteSize = 0;
    info.linePaletteCount = 0;
    info.displayMode = 0;
    info.displayModeGiven = false;
    info.xAspect = info.yAspect = 0;
    info.palette = nullptr;
    info.linePalettes = nullptr;
    info.body = nullptr;
}

// Bytes 4 to 7, the group's size field, are not read; the walk goes to the end of the bytes
// instead.
RefusalReason readGroupHeader(FormType& form, const std::uint8_t* begin, const std::uint8_t* end) {
    if (end - begin < 12) return RefusalReason::ShortFile;
    if (readBigEndian32(begin) != chunkId("FORM")) return RefusalReason::NotForm;
    switch (readBigEndian32(begin + 8)) {
        case chunkId("ILBM"): form = FormType::Ilbm; return take;
        case chunkId("PBM "): form = FormType::Pbm; return take;
        case chunkId("ACBM"): form = FormType::Acbm; return take;
        default: return RefusalReason::FormType;
    }
}

// Plane counts a picture may have: 1 to 8, 24 and 32.
bool isShowablePlaneCount(std::uint8_t planes) {
    // The mask has bits 0 to 8, 24 and 32 set, e.g. planes 24 shifts bit 24 down to bit 0; the
    // planes <= 32 test keeps the shift within 64 bits. Zero passes too but is handled before this
    // test.
    return planes <= 32 && ((0x1010001FFull >> planes) & 1) != 0;
}

// The rules a header with planes must keep, in the order they are tested.
RefusalReason checkPlanarHeader(const ImageInfo& info, const BitmapHeaderFields& h) {
    // The first broken rule in this order is the one reported, so a zero width with compression 5
    // is ZeroSize.
    if (h.width == 0 || h.height == 0) return RefusalReason::ZeroSize;
    if (h.compression > 1) return RefusalReason::UnknownCompression;
    if (h.compression == 1 && info.formType == FormType::Acbm) return RefusalReason::CompressedAcbm;
    if (!isShowablePlaneCount(h.planes)) return RefusalReason::PlaneCount;
    return take;
}

RefusalReason takeBitmapHeader(ImageInfo& info, const Chunk& chunk) {
    // Width is non-zero only after a header with planes, so headers without planes may come before
    // it.
    if (info.width != 0) return RefusalReason::SecondBitmapHeader;  // a header with planes was taken already
    if (chunk.size < bitmapHeaderSize) return RefusalReason::ShortBitmapHeader;
    const BitmapHeaderFields h = readBitmapHeader(chunk.data);
    if (h.width > maxSide || h.height > maxSide) return RefusalReason::TooLarge;
    // Clears what an earlier header without planes may have set, so only the last such header's
    // fields count.
    if (h.planes == 0) {
        // A colour-map-only picture; a later header may still bring planes.
        info.width = info.height = 0;
        info.planeCount = info.masking = info.compression = 0;
        info.transparentColor = 0;
        info.xAspect = info.yAspect = 0;
        return take;
    }
    if (const RefusalReason broken = checkPlanarHeader(info, h); broken != take) return broken;
    info.width = h.width;
    info.height = h.height;
    info.planeCount = h.planes;
    info.compression = h.compression;
    info.transparentColor = h.transparentColor;
    // Example: a "CMAP" of 50 bytes gives 16 entries and its last 2 bytes are ignored, while sizes
    // of 196605 and above are held at 65535.
    info.masking = h.masking < 3 ? h.masking : 0;  // 3 (lasso) and above: no transparency
    info.xAspect = h.xAspect;
    info.yAspect = h.yAspect;
    return take;
}

RefusalReason takeBody(ImageInfo& info, const Chunk& chunk) {
    if (info.body != nullptr) return RefusalReason::SecondBody;
    info.body = chunk.data;
    info.bodySize = chunk.size;
    return take;
}

RefusalReason takeColourMap(ImageInfo& info, const Chunk& chunk) {
    if (info.palette != nullptr) return RefusalReason::SecondColourMap;
    const std::uint32_t entries = chunk.size / 3;
    info.palette = chunk.data;
    info.paletteSize = static_cast<std::uint16_t>(entries < 0xFFFF ? entries : 0xFFFF);
    return take;
}

void takeDisplayMode(ImageInfo& info, const Chunk& chunk) {
    // A "CAMG" of any other size is ignored and leaves displayModeGiven false.
    if (chunk.size != 4) return;
    info.displayMode = readBigEndian32(chunk.data);
    info.displayModeGiven = true;
}

bool canTakeLinePalettes(const ImageInfo& info) {
    // Line palettes need the height, so ones met before a header with planes are ignored, and only
    // the first accepted chunk counts.
    return info.width != 0 && info.linePalettes == nullptr;
}

void takeColourTable(ImageInfo& info, const Chunk& chunk) {
    if (!canTakeLinePalettes(info)) return;
    // Example: a height of 200 needs at least 6400 bytes; a shorter table is ignored rather than
    // refused.
    if (chunk.size < std::uint32_t{info.height} * linePaletteBytes) return;
    info.linePalettes = chunk.data;
    info.linePaletteCount = info.height;
}

void takeShamPalettes(ImageInfo& info, const Chunk& chunk) {
    if (!canTakeLinePalettes(info)) return;
    // Uses the display mode read so far: a height of 400 with the interlace bit gives 200 rows,
    // needing 6402 bytes with the leading word.
    const std::uint16_t rows =
        (info.displayMode & interlaceBit) != 0 ? static_cast<std::uint16_t>(info.height / 2) : info.height;
    if (chunk.size < std::uint32_t{rows} * linePaletteBytes + 2) return;
    info.linePalettes = chunk.data + 2;  // past the leading word, which carries nothing used
    info.linePaletteCount = rows;
}

void takeSprite(ImageInfo& info, const Chunk& chunk) {
    // Only a 2-byte "SPRT" after a header with planes, and only when the header chose no masking,
    // makes colour 0 transparent.
    if (info.width == 0 || chunk.size != 2 || info.masking != 0) return;
    info.masking = 2;
    info.transparentColor = 0;
}

RefusalReason applyChunkRule(ImageInfo& info, const Chunk& chunk) {
    switch (chunk.id) {
        case chunkId("BMHD"): return takeBitmapHeader(info, chunk);
        case chunkId("BODY"):
        case chunkId("ABIT"): return takeBody(info, chunk);
        case chunkId("CMAP"): return takeColourMap(info, chunk);
        case chunkId("CAMG"): takeDisplayMode(info, chunk); break;
        case chunkId("CTBL"): takeColourTable(info, chunk); break;
        case chunkId("SHAM"): takeShamPalettes(info, chunk); break;
        case chunkId("SPRT"): takeSprite(info, chunk); break;
        // Rules that return nothing never refuse; only header, body and colour-map duplicates or
        // damage stop the walk.
        default: break;  // chunks that carry nothing for a thumbnail
    }
    return take;
}

// Every chunk up to the end of the walk; the first broken rule refuses the
// bytes at once, with the chunk that broke it.
RefusalReason walkChunks(ImageInfo& info, const std::uint8_t* begin, const std::uint8_t* end, Chunk& refused) {
    ChunkWalk walk(begin, end);
    Chunk chunk;
    while (walk.next(chunk)) {
        const RefusalReason reason = applyChunkRule(info, chunk);
        if (reason != take) {
            // A walk that ends early (PastEnd, UnknownSize, trailing bytes) is no refusal; what
            // was gathered up to there is judged by selectPixelMode.
            refused = chunk;
            return reason;
        }
    }
    return take;
}

}  // namespace

bool parsePicture(ImageInfo& info, const std::uint8_t* begin, const std::uint8_t* end, Refusal& refusal) {
    resetRecord(info);
    refusal = Refusal{};
    // Each step runs only when the previous one took the bytes, so refusal.chunk stays all zero
    // unless a chunk rule refused.
    refusal.reason = readGroupHeader(info.formType, begin, end);
    if (refusal.reason == take) refusal.reason = walkChunks(info, begin, end, refusal.chunk);
    if (refusal.reason == take) selectPixelMode(info, refusal.reason);
    return refusal.reason == take;
}

bool parsePicture(ImageInfo& info, const std::uint8_t* begin, const std::uint8_t* end) {
    Refusal refusal;
    return parsePicture(info, begin, end, refusal);
}

bool startsPictureForm(const std::uint8_t* begin, const std::uint8_t* end) {
    FormType form;
    return readGroupHeader(form, begin, end) == take;
}

}  // namespace vantrel
