/*
 * Turns a picture file's bytes into a GdkPixbuf. pixbufFromBytes parses, and decodeIntoPixbuf
 * decodes at the shown size, then copies each decoder word into R, G, B and, unless the picture is
 * proved opaque, A bytes. FileBytes gathers incoming blocks up to a limit. Once an append fails,
 * it frees what it held, and every later append or failed() reports that same reason. A bad_alloc
 * during parsing or decoding becomes an insufficient-memory error.
 */
#include "pixbuf/PixbufPicture.h"

#include <cstring>
#include <new>
#include <string>

#include "decode/Palette.h"
#include "iff/Refusal.h"
#include "picture/Aspect.h"
#include "picture/Picture.h"

namespace vantrel::pixbuf {
namespace {

void fail(GError** error, GdkPixbufError code, const std::string& message) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, message.c_str());
}

// Decoder words 0xAARRGGBB, top row first, into the pixbuf's R, G, B(, A) bytes.
void copyPixels(const picture::PixelView& view, GdkPixbuf* pixbuf) {
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    // A pixbuf row may be padded past width times channels, so each row starts at stride * y
    // rather than where the last row ended.
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guchar* const pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (std::uint32_t y = 0; y < view.height; ++y) {
        const std::uint32_t* from = view.row(y);
        guchar* to = pixels + stride * y;
        for (std::uint32_t x = 0; x < view.width; ++x) {
            const std::uint32_t word = from[x];
            *to++ = static_cast<guchar>(word >> 16);
            *to++ = static_cast<guchar>(word >> 8);
            *to++ = static_cast<guchar>(word);
            // Alpha goes last and stays straight, as the decoder writes it.
            if (alpha) *to++ = static_cast<guchar>(word >> 24);
        }
    }
}

GdkPixbuf* decodeIntoPixbuf(const ImageInfo& info, GError** error) {
    picture::DecodedPicture decoded;
    std::string message;
    if (!picture::decodeAsShown(info, decoded, message)) {
        fail(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, message);
        return nullptr;
    }
    // An opaque picture gets three-byte pixels, and copyPixels then skips the alpha byte.
    const gboolean alpha = provesOpaque(info) ? FALSE : TRUE;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, static_cast<int>(decoded.width),
                                       static_cast<int>(decoded.height));
    if (pixbuf == nullptr) {
        fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory for the picture");
        return nullptr;
    }
    copyPixels(decoded.view(), pixbuf);
    return pixbuf;
}

}  // namespace

bool FileBytes::append(const std::uint8_t* data, std::size_t size, GError** error) {
    // Compares against the room left instead of adding, so a huge size cannot overflow. Example:
    // with 256 MiB allowed and 255 MiB held, a 2 MiB block sets TooLarge.
    if (failure_ == Failure::None && size > limit_ - bytes_.size()) failure_ = Failure::TooLarge;
    if (failure_ == Failure::None) {
        try {
            // insert may throw bad_alloc, which marks the file out of memory.
            bytes_.insert(bytes_.end(), data, data + size);
            return true;
        } catch (const std::bad_alloc&) {
            failure_ = Failure::OutOfMemory;
        }
    }
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(bytes_);  // part of a file is of no use
    // failed() is true here, so append returns false with the error set.
    return !failed(error);
}

bool FileBytes::failed(GError** error) const {
    if (failure_ == Failure::None) return false;
    if (failure_ == Failure::OutOfMemory) {
        g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                            "not enough memory to read the file");
    } else {
        g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                    "file is larger than %zu MiB, more than any picture needs", limit_ >> 20);
    }
    return true;
}

const std::vector<std::uint8_t>& FileBytes::finish() {
    bytes_.shrink_to_fit();
    return bytes_;
}

GdkPixbuf* pixbufFromBytes(const std::uint8_t* begin, const std::uint8_t* end, GError** error) {
    try {
        ImageInfo info{};
        std::string message;
        Refusal refusal;
        if (picture::parseBytes(begin, end, info, message, refusal)) return decodeIntoPixbuf(info, error);
        // A file of another kind is not ours; a picture form that is damaged is.
        fail(error, refusesForm(refusal.reason) ? GDK_PIXBUF_ERROR_UNKNOWN_TYPE : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
             message);
    } catch (const std::bad_alloc&) {
        fail(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "not enough memory for the picture");
    }
    return nullptr;
}

}  // namespace vantrel::pixbuf
