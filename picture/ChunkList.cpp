/*
 * Turns the parser's chunk walk into a display list of text IDs, header offsets and sizes. It also
 * keeps the chunk that cut the walk short and the bytes left after the walk.
 */
#include "picture/ChunkList.h"

#include <cstdio>

namespace vantrel::picture {
namespace {

ChunkEntry entry(const Chunk& chunk) { return {idText(chunk.id), chunk.offset, chunk.size}; }

}  // namespace

ChunkList listChunks(const std::uint8_t* begin, const std::uint8_t* end) {
    ChunkList list;
    ChunkWalk walk(begin, end);
    Chunk chunk;
    while (walk.next(chunk)) list.chunks.push_back(entry(chunk));
    list.end = walk.end();
    // Only these two ends have a chunk that stopped the walk; for any other end the stopper stays
    // zeroed.
    if (list.end == WalkEnd::UnknownSize || list.end == WalkEnd::PastEnd) list.stopper = entry(walk.stopper());
    list.leftover = walk.leftover();
    return list;
}

std::string idText(std::uint32_t id) {
    std::string text;
    // The highest byte comes first, so the ID reads in file order.
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((id >> shift) & 0xFF);
    return text;
}

std::string printableId(const std::string& id) {
    std::string out;
    for (const char ch : id) {
        const auto c = static_cast<unsigned char>(ch);
        // A backslash is escaped as well, so every \x in the output is an escape; for example,
        // byte 0x01 shows as \x01.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += ch;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace vantrel::picture
