/*
 * Opens one picture's bytes as a stream, lets WIC's imaging factory choose a decoder by content,
 * and fills a Decoding with the HRESULT of each step. When the frame is 32-bit BGRA, it also
 * records the frame's size and an FNV-1a checksum of its pixels. decodeThroughWic makes the stream
 * and factory, decode asks for the decoder, and copyFrame reads the first frame. Each step runs
 * only when the one before it succeeded, so a failed field means the fields after it keep their
 * zeroes.
 */
#include "Decode.h"

#include <wincodec.h>

#include "Output.h"
#include "Render.h"

/* WIC's factory, the interfaces asked of it and Vantrel's container format,
   by value (no uuid library here). */
static const CLSID imagingFactoryClass = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
static const IID iidImagingFactory = {0xEC5EC8A9, 0xC395, 0x4314, {0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70}};
static const GUID iffContainer = {0x9D5B043C, 0x2801, 0x440A, {0xA4, 0x93, 0x03, 0x87, 0xE9, 0x34, 0x2C, 0x93}};
static const GUID bgraFormat = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0F}};

/* GUIDs are compared byte by byte, which avoids needing any library's comparison function. */
static BOOL sameGuid(const GUID* a, const GUID* b) {
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (unsigned i = 0; i < sizeof(GUID); ++i) {
        if (x[i] != y[i]) return FALSE;
    }
    return TRUE;
}

/* The first frame's pixels, copied whole into a block of the process heap. */
static HRESULT copyFrame(IWICBitmapDecoder* decoder, Decoding* d) {
    IWICBitmapFrameDecode* frame = NULL;
    HRESULT hr = IWICBitmapDecoder_GetFrame(decoder, 0, &frame);
    if (FAILED(hr)) return hr;
    WICPixelFormatGUID format;
    hr = IWICBitmapFrameDecode_GetSize(frame, &d->width, &d->height);
    if (SUCCEEDED(hr)) hr = IWICBitmapFrameDecode_GetPixelFormat(frame, &format);
    /* Only BGRA frames are copied. Another format leaves the pixels result successful, with bgra
       FALSE and checksum zero. */
    if (SUCCEEDED(hr)) d->bgra = sameGuid(&format, &bgraFormat);
    /* With a 40 by 20 frame, the stride is 160 bytes and the size is 3200, with rows tightly
       packed top first. */
    const SIZE_T stride = (SIZE_T)d->width * 4;
    const SIZE_T size = stride * d->height;
    unsigned char* pixels = NULL;
    /* Frames above 0x7FFFFFFF bytes are not copied, since the stride and size are passed to
       CopyPixels as UINTs. */
    if (SUCCEEDED(hr) && d->bgra && size <= 0x7FFFFFFF) {
        /* A zero-pixel frame still asks for one byte. */
        pixels = HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1);
        hr = pixels != NULL ? IWICBitmapFrameDecode_CopyPixels(frame, NULL, (UINT)stride, (UINT)size, pixels)
                            : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) d->checksum = fnv1a(pixels, size);
    }
    if (pixels != NULL) HeapFree(GetProcessHeap(), 0, pixels);
    IWICBitmapFrameDecode_Release(frame);
    return hr;
}

static void decode(IWICImagingFactory* factory, IStream* stream, Decoding* d) {
    IWICBitmapDecoder* decoder = NULL;
    d->decoder = IWICImagingFactory_CreateDecoderFromStream(factory, stream, NULL, WICDecodeMetadataCacheOnDemand,
                                                            &decoder);
    if (FAILED(d->decoder)) return;
    GUID container;
    /* A decoder whose container format cannot be read counts as another decoder. */
    d->vantrel = SUCCEEDED(IWICBitmapDecoder_GetContainerFormat(decoder, &container)) &&
                 sameGuid(&container, &iffContainer);
    d->pixels = copyFrame(decoder, d);
    IWICBitmapDecoder_Release(decoder);
}

BOOL decodeThroughWic(const FileBytes* file, Decoding* d) {
    /* Zeroing first means every step skipped after a failure reads as zero. */
    Decoding empty = {0};
    *d = empty;
    IStream* stream = NULL;
    if (FAILED(streamOver(file, &stream))) {
        errText("vantrel-render-check: cannot make a stream of the picture's bytes\n");
        return FALSE;
    }
    IWICImagingFactory* factory = NULL;
    d->factory = CoCreateInstance(&imagingFactoryClass, NULL, CLSCTX_INPROC_SERVER, &iidImagingFactory,
                                  (void**)&factory);
    /* A factory that cannot be created still returns TRUE; the failure lives in d->factory, and
       FALSE is kept for a stream that could not be made. */
    if (SUCCEEDED(d->factory)) {
        decode(factory, stream, d);
        IWICImagingFactory_Release(factory);
    }
    IStream_Release(stream);
    return TRUE;
}
