// The walk over the chunks of one IFF group held in memory: from byte 12 (past
// the group header) to the end of the bytes, whatever the group's own size
// field says. It ends at a size field of 0xFFFFFFFF, at a chunk whose data
// and pad byte run past the end, or at fewer than 8 bytes left. It reads the
// chunk headers only, copies nothing and allocates nothing.
#pragma once

#include <cstdint>

namespace vantrel {

struct Chunk {
    std::uint32_t id;          // the four ID bytes as the big-endian number they make (see chunkId)
    std::uint32_t size;        // the size field; the pad byte of an odd size is not counted
    std::uint64_t offset;      // of the chunk header, from the first byte of the file
    const std::uint8_t* data;  // size bytes, all inside the file; null for the chunk that ended a walk
};

// How a walk ended.
enum class WalkEnd : std::uint8_t {
    Complete,     // the bytes end at a chunk boundary
    Trailing,     // 1 to 7 bytes after the last chunk, too few for a header
    UnknownSize,  // a chunk whose size field is 0xFFFFFFFF
    PastEnd,      // a chunk whose data, with its pad byte, run past the end
};

class ChunkWalk {
public:
    // The chunks after the 12-byte group header of [begin, end); bytes of
    // fewer than 12 have none.
    ChunkWalk(const std::uint8_t* begin, const std::uint8_t* end);

    // Gives the next chunk whose data lie inside the bytes; false once the
    // walk has ended, and then end() says how.
    bool next(Chunk& chunk);

    WalkEnd end() const { return end_; }
    // The header of the chunk that ended the walk (UnknownSize, PastEnd).
    const Chunk& stopper() const { return stopper_; }
    // Bytes from where the walk stands to the end of the file.
    std::uint64_t leftover() const { return static_cast<std::uint64_t>(last_ - cursor_); }

private:
    const std::uint8_t* first_;
    const std::uint8_t* cursor_;
    const std::uint8_t* last_;
    WalkEnd end_ = WalkEnd::Complete;
    Chunk stopper_{};
};

}  // namespace vantrel
