// The chunk list of an IFF file for display: the parser's own chunk walk
// (iff/ChunkWalk.h), with each chunk's ID as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "iff/ChunkWalk.h"

namespace vantrel::picture {

struct ChunkEntry {
    std::string id;         // the four ID bytes as they stand
    std::uint64_t offset;   // of the chunk header in the file
    std::uint32_t size;     // the size field (pad byte not counted)
};

struct ChunkList {
    std::vector<ChunkEntry> chunks;  // the chunks the parser reads
    WalkEnd end = WalkEnd::Complete;
    ChunkEntry stopper{};            // the chunk that ended the walk (UnknownSize, PastEnd)
    std::uint64_t leftover = 0;      // bytes from the end of the walk to the end of the file
};

// The chunks of [begin, end) after its 12-byte group header.
ChunkList listChunks(const std::uint8_t* begin, const std::uint8_t* end);

// A chunk ID's four bytes as text, as they stand in the file.
std::string idText(std::uint32_t id);

// A chunk ID for display: printable ASCII as it stands, other bytes as \xNN.
std::string printableId(const std::string& id);

}  // namespace vantrel::picture
