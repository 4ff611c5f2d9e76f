/*
 * Steps a cursor over the chunk headers of one group, checking each chunk's padded size against
 * the bytes left before handing it out, and records how and at which chunk the walk stopped.
 */
#include "iff/ChunkWalk.h"

#include "iff/ByteOrder.h"

namespace vantrel {

// With fewer than 12 bytes the cursor starts at the end, so the first call to next ends the walk
// as Complete.
ChunkWalk::ChunkWalk(const std::uint8_t* begin, const std::uint8_t* end)
    : first_(begin), cursor_(end - begin >= 12 ? begin + 12 : end), last_(end) {}

bool ChunkWalk::next(Chunk& chunk) {
    const std::uint64_t left = leftover();
    if (left < 8) {
        end_ = left == 0 ? WalkEnd::Complete : WalkEnd::Trailing;
        return false;
    }
    const Chunk header{readBigEndian32(cursor_), readBigEndian32(cursor_ + 4),
                       static_cast<std::uint64_t>(cursor_ - first_), nullptr};
    // The size rounded up to even, without overflow: at most 0xFFFFFFFE here.
    const std::uint64_t stride = (std::uint64_t{header.size} + 1) & ~std::uint64_t{1};
    // Example: size 5 gives stride 6; with 13 bytes left, 6 > 5 ends the walk as PastEnd.
    if (header.size == 0xFFFFFFFF || stride > left - 8) {
        end_ = header.size == 0xFFFFFFFF ? WalkEnd::UnknownSize : WalkEnd::PastEnd;
        stopper_ = header;
        return false;
    }
    chunk = header;
    chunk.data = cursor_ + 8;
    cursor_ += 8 + stride;
    return true;
}

}  // namespace vantrel
