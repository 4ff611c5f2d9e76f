/*
 * Reads a descriptor to its end in 64 KiB blocks, appending each block to the caller's vector
 * until end of file, a read error, a size past the limit or a failed allocation. On failure the
 * vector is left empty and error holds the reason.
 */
#include "glycin/StreamBytes.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace vantrel::glycin {

bool readToEnd(int fd, std::vector<std::uint8_t>& bytes, std::string& error, std::size_t limit) {
    bytes.clear();
    std::uint8_t block[65536];
    try {
        for (;;) {
            const ssize_t got = ::read(fd, block, sizeof block);
            // A read cut short by a signal is simply retried.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = std::string("cannot read the file: ") + std::strerror(errno);
                break;
            }
            if (got == 0) {
                bytes.shrink_to_fit();  // a read past the bytes is then a read outside the block
                return true;
            }
            const auto size = static_cast<std::size_t>(got);
            // Written as a subtraction so nothing can wrap: bytes never holds more than limit, so
            // the right side is the room left. With the default 256 MiB and 10 bytes of room, a
            // 65536-byte block is refused.
            if (size > limit - bytes.size()) {
                error = "file is larger than " + std::to_string(limit >> 20) + " MiB, more than any picture needs";
                break;
            }
            bytes.insert(bytes.end(), block, block + size);
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the file";
    }
    // Every failure lands here, and swapping with an empty vector frees the capacity too, so no
    // partial bytes reach the caller.
    std::vector<std::uint8_t>().swap(bytes);
    return false;
}

}  // namespace vantrel::glycin
