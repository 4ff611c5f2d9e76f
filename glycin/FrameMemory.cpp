/*
 * Copies a decoded picture into a new memory file as packed rows of RGB or RGBA bytes. The row
 * stride is the pixel width times 3 or 4. The file is sized, mapped, filled and unmapped, and its
 * descriptor, stride and format are handed back in FrameMemory.
 */
#include "glycin/FrameMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::glycin {
namespace {

// Decoder words 0xAARRGGBB into R, G, B(, A) bytes.
void copyRows(const picture::PixelView& pixels, bool alpha, std::uint8_t* out, std::size_t stride) {
    // Rows carry no padding, so row y begins at y * stride.
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        const std::uint32_t* from = pixels.row(y);
        std::uint8_t* to = out + stride * y;
        for (std::uint32_t x = 0; x < pixels.width; ++x) {
            const std::uint32_t word = from[x];
            *to++ = static_cast<std::uint8_t>(word >> 16);
            *to++ = static_cast<std::uint8_t>(word >> 8);
            *to++ = static_cast<std::uint8_t>(word);
            // The alpha byte goes last, which gives R, G, B, A order.
            if (alpha) *to++ = static_cast<std::uint8_t>(word >> 24);
        }
    }
}

// errno is read into the message before close, which could change it.
bool fail(int fd, const char* what, std::string& error) {
    error = std::string(what) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
}

}  // namespace

bool writeFrame(const picture::PixelView& pixels, bool alpha, FrameMemory& frame, std::string& error) {
    // For example, a width of 19 with alpha gives a stride of 76 bytes.
    const std::size_t stride = std::size_t{pixels.width} * (alpha ? 4 : 3);
    const std::size_t size = stride * pixels.height;  // at most 4096 * 4096 * 4
    // The file allows sealing so that glycin can seal it, and it is closed on exec.
    const int fd = ::memfd_create("vantrel-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return fail(fd, "cannot make memory for the picture", error);
    // ftruncate gives the file its full size before mapping; a zero-filled file of that size is
    // what the mapping covers.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(fd, "not enough memory for the picture", error);
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return fail(fd, "not enough memory for the picture", error);
    copyRows(pixels, alpha, static_cast<std::uint8_t*>(map), stride);
    // glycin maps the memory writable and seals it itself once it holds the
    // only mapping; the loader keeps none.
    ::munmap(map, size);
    // The descriptor stays open here and passes to the caller through frame.fd.
    frame.fd = fd;
    frame.stride = static_cast<std::uint32_t>(stride);
    frame.format = alpha ? MemoryFormat::R8g8b8a8 : MemoryFormat::R8g8b8;
    return true;
}

}  // namespace vantrel::glycin
