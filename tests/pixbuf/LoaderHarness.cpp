/*
 * Runs the loader's entry points straight from the vtable that pixbuf::fillVtable fills, and turns
 * the GdkPixbuf or GError they produce into a LoadResult of straight RGBA rows. The incremental
 * path calls begin_load with callbacks that count prepared and updated calls and keep a reference
 * to the prepared pixbuf, feeds the file in pieces, calls stop_load, and only then reads the
 * pixels. expectedResult and storedResult build the same shape from the parser and decoder, so
 * compareResults can check a load against what the decoder says.
 */
#include "tests/pixbuf/LoaderHarness.h"

#include <cstdio>

#include "decode/Decoder.h"
#include "decode/Palette.h"
#include "iff/Parser.h"
#include "pixbuf/Loader.h"
#include "testkit/ShownPixels.h"

namespace vantrel::test {
namespace {

// A zeroed module filled in place, so the entry points are called without loading any module file.
GdkPixbufModule loaderModule() {
    GdkPixbufModule module{};
    pixbuf::fillVtable(&module);
    return module;
}

// Walks rows by rowstride, so any row padding is skipped; a three-channel pixbuf gets alpha 255 on
// every pixel, which makes it comparable with four-channel expectations.
void readPixbuf(GdkPixbuf* pixbuf, LoadResult& result) {
    result.loaded = true;
    result.width = gdk_pixbuf_get_width(pixbuf);
    result.height = gdk_pixbuf_get_height(pixbuf);
    result.hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            result.rgba.insert(result.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{0xFF}});
        }
    }
}

// An error from another domain gets errorCode -2; with no GError the code stays -1 and only the
// message is set.
void takeError(GError* error, LoadResult& result) {
    if (error == nullptr) {
        result.message = "(no GError)";
        return;
    }
    result.errorCode = error->domain == GDK_PIXBUF_ERROR ? error->code : -2;
    result.message = error->message;
    g_error_free(error);
}

struct Callbacks {
    LoadResult* result;
    bool askZeroSize;
    GdkPixbuf* prepared = nullptr;
};

// With askZeroSize the size callback asks for 0 by 0, the case in which the tests expect success
// with no prepared pixbuf.
void onSize(gint* width, gint* height, gpointer data) {
    if (!static_cast<Callbacks*>(data)->askZeroSize) return;
    *width = 0;
    *height = 0;
}

void onPrepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
    auto* callbacks = static_cast<Callbacks*>(data);
    ++callbacks->result->preparedCalls;
    // The extra reference keeps the pixbuf readable after stop_load returns; it is released once
    // the pixels have been copied.
    callbacks->prepared = GDK_PIXBUF(g_object_ref(pixbuf));
}

void onUpdated(GdkPixbuf*, int, int, int, int, gpointer data) { ++static_cast<Callbacks*>(data)->result->updatedCalls; }

}  // namespace

LoadResult loadIncrementally(const Bytes& file, std::size_t chunkSize, bool askZeroSize) {
    const GdkPixbufModule module = loaderModule();
    LoadResult result;
    Callbacks callbacks{&result, askZeroSize};
    GError* error = nullptr;
    gpointer context = module.begin_load(onSize, onPrepared, onUpdated, &callbacks, &error);
    bool ok = context != nullptr;
    // Feeding stops at the first failing increment.
    for (std::size_t at = 0; ok && at < file.size(); at += chunkSize) {
        const std::size_t size = std::min(chunkSize, file.size() - at);
        ok = module.load_increment(context, file.data() + at, static_cast<guint>(size), &error) != FALSE;
    }
    // stop_load runs whenever begin_load gave a context; it gets the error slot only if no
    // increment failed, so an earlier error is not overwritten, and its result is combined with
    // ok.
    if (context != nullptr) ok = module.stop_load(context, ok ? &error : nullptr) != FALSE && ok;
    // A prepared pixbuf is read even when loading failed, so loaded becomes true and
    // compareResults treats the file as loaded.
    if (callbacks.prepared != nullptr) {
        readPixbuf(callbacks.prepared, result);
        g_object_unref(callbacks.prepared);
    }
    if (!ok) takeError(error, result);
    return result;
}

LoadResult loadAtOnce(const Bytes& file) {
    const GdkPixbufModule module = loaderModule();
    LoadResult result;
    // fmemopen refuses a size of 0; an empty stream reads the same.
    FILE* stream = file.empty() ? std::tmpfile() : fmemopen(const_cast<std::uint8_t*>(file.data()), file.size(), "rb");
    GError* error = nullptr;
    GdkPixbuf* pixbuf = module.load(stream, &error);
    std::fclose(stream);
    if (pixbuf != nullptr) {
        readPixbuf(pixbuf, result);
        g_object_unref(pixbuf);
    } else {
        takeError(error, result);
    }
    return result;
}

namespace {

// A width of 0 means nothing to show and yields the default, not-loaded result; hasAlpha follows
// provesOpaque, as the loader's choice of channels must.
LoadResult resultOf(const ImageInfo& info, const ShownPixels& pixels) {
    LoadResult result;
    if (pixels.width == 0) return result;
    result.loaded = true;
    result.hasAlpha = !provesOpaque(info);
    result.width = static_cast<int>(pixels.width);
    result.height = static_cast<int>(pixels.height);
    // Each word holds alpha in the top byte and red, green, blue below it, so shifts 16, 8, 0, 24
    // emit R, G, B, A: 0x80FF4020 becomes FF 40 20 80.
    for (const std::uint32_t word : pixels.words)
        for (unsigned shift : {16u, 8u, 0u, 24u}) result.rgba.push_back(static_cast<std::uint8_t>(word >> shift));
    return result;
}

}  // namespace

// A file the parser refuses gives the default LoadResult, that is, not loaded.
LoadResult expectedResult(const Bytes& file) {
    ImageInfo info{};
    if (!parsePicture(info, file.data(), file.data() + file.size())) return {};
    return resultOf(info, shownPixels(info));
}

LoadResult storedResult(const Bytes& file) {
    ImageInfo info{};
    if (!parsePicture(info, file.data(), file.data() + file.size())) return {};
    return resultOf(info, storedPixels(info));
}

// The checks run in order and the first difference found is the one reported; two failures agree
// only if the loader gave a message, whatever its error code.
std::string compareResults(const LoadResult& expected, const LoadResult& actual) {
    if (expected.loaded != actual.loaded)
        return expected.loaded ? "refused a showable picture: " + actual.message : "loaded a picture the parser refuses";
    if (!actual.loaded) return actual.message.empty() ? "failed without a message" : "";
    if (expected.width != actual.width || expected.height != actual.height) return "wrong size";
    if (expected.hasAlpha != actual.hasAlpha) return "wrong alpha channel";
    return expected.rgba == actual.rgba ? "" : "different pixels";
}

}  // namespace vantrel::test
