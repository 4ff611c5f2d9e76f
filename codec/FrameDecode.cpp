// The decoder's one frame: its size, format and resolution, and its pixels,
// decoded once on the first CopyPixels into a block the frame owns.
#include <wincodec.h>

#include "codec/BitmapDecoder.h"
#include "com/Lifetime.h"
#include "codec/PixelCopy.h"
#include "com/Guids.h"
#include "iff/PixelAspect.h"

namespace vantrel::codec {
namespace {

struct FrameDecode;

// IWICBitmapFrameDecode, which begins with IWICBitmapSource, slot by slot.
struct FrameDecodeTable {
    using Self = FrameDecode*;
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* GetSize)(Self self, UINT* width, UINT* height);
    HRESULT(STDMETHODCALLTYPE* GetPixelFormat)(Self self, WICPixelFormatGUID* format);
    HRESULT(STDMETHODCALLTYPE* GetResolution)(Self self, double* dpiX, double* dpiY);
    HRESULT(STDMETHODCALLTYPE* CopyPalette)(Self self, IWICPalette* palette);
    HRESULT(STDMETHODCALLTYPE* CopyPixels)(Self self, const WICRect* rect, UINT stride, UINT bufferSize,
                                           BYTE* buffer);
    HRESULT(STDMETHODCALLTYPE* GetMetadataQueryReader)(Self self, IWICMetadataQueryReader** reader);
    HRESULT(STDMETHODCALLTYPE* GetColorContexts)(Self self, UINT count, IWICColorContext** contexts, UINT* actual);
    HRESULT(STDMETHODCALLTYPE* GetThumbnail)(Self self, IWICBitmapSource** thumbnail);
};

// One block on the process heap; the field order is the object's layout.
struct FrameDecode {
    const FrameDecodeTable* table;
    volatile LONG referenceCount;
    BitmapDecoder* decoder;  // a reference held: the picture's bytes stay while the frame lives
    std::uint32_t* volatile pixels;  // bottom-up, straight alpha; null until the first CopyPixels
};

constexpr double resolution = 96.0;

void destroy(FrameDecode* self) {
    if (self->pixels != nullptr) HeapFree(GetProcessHeap(), 0, self->pixels);
    releaseDecoder(self->decoder);
    HeapFree(GetProcessHeap(), 0, self);
}

ULONG STDMETHODCALLTYPE AddRef(FrameDecode* self) { return addReference(self->referenceCount); }

ULONG STDMETHODCALLTYPE Release(FrameDecode* self) { return dropReference(self, destroy); }

HRESULT STDMETHODCALLTYPE QueryInterface(FrameDecode* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!sameGuid(riid, iidUnknown) && !sameGuid(riid, iidWicBitmapSource) &&
        !sameGuid(riid, iidWicBitmapFrameDecode)) {
        return E_NOINTERFACE;
    }
    *ppv = self;
    AddRef(self);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetSize(FrameDecode* self, UINT* width, UINT* height) {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    *width = self->decoder->picture.size.width;
    *height = self->decoder->picture.size.height;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetPixelFormat(FrameDecode* /*self*/, WICPixelFormatGUID* format) {
    if (format == nullptr) return E_INVALIDARG;
    *format = pixelFormatBgra;
    return S_OK;
}

// The stored pixels, with their shape on the screen they were made for told
// as the resolution: a pixel twice as wide as tall is 48 x 96 dots per inch.
HRESULT STDMETHODCALLTYPE GetResolution(FrameDecode* self, double* dpiX, double* dpiY) {
    if (dpiX == nullptr || dpiY == nullptr) return E_INVALIDARG;
    const PixelAspect aspect = pixelAspect(self->decoder->picture.info);
    *dpiX = resolution / aspect.width;
    *dpiY = resolution / aspect.height;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CopyPalette(FrameDecode* /*self*/, IWICPalette* /*palette*/) {
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
}

// The whole picture decoded into a block of the frame's own. Two threads
// may race here: the first block published stays, the other is given back.
HRESULT decodeOnce(FrameDecode* self) {
    if (self->pixels != nullptr) return S_OK;
    const Picture& picture = self->decoder->picture;
    const SIZE_T bytes = SIZE_T{picture.size.width} * picture.size.height * 4;  // at most 64 MiB
    auto* block = static_cast<std::uint32_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (block == nullptr) return E_OUTOFMEMORY;
    decodePicture(picture.info, block, Alpha::Straight);
    void* volatile* slot = reinterpret_cast<void* volatile*>(&self->pixels);
    if (InterlockedCompareExchangePointer(slot, block, nullptr) != nullptr) HeapFree(GetProcessHeap(), 0, block);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CopyPixels(FrameDecode* self, const WICRect* rect, UINT stride, UINT bufferSize,
                                     BYTE* buffer) {
    const OutputSize size = self->decoder->picture.size;
    PixelArea area;
    HRESULT status = checkPixelRequest(rect, stride, bufferSize, buffer, size, area);
    if (FAILED(status) || area.width == 0 || area.height == 0) return status;
    status = decodeOnce(self);
    if (FAILED(status)) return status;
    copyPixelArea(self->pixels, size, area, stride, buffer);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(FrameDecode* /*self*/, IWICMetadataQueryReader** reader) {
    return notCarried(reader, WINCODEC_ERR_UNSUPPORTEDOPERATION);
}

HRESULT STDMETHODCALLTYPE GetColorContexts(FrameDecode* /*self*/, UINT /*count*/, IWICColorContext** /*contexts*/,
                                           UINT* actual) {
    return noColorContexts(actual);
}

HRESULT STDMETHODCALLTYPE GetThumbnail(FrameDecode* /*self*/, IWICBitmapSource** thumbnail) {
    return notCarried(thumbnail, WINCODEC_ERR_CODECNOTHUMBNAIL);
}

const FrameDecodeTable frameTable = {QueryInterface, AddRef,     Release,
                                     GetSize,        GetPixelFormat, GetResolution,
                                     CopyPalette,    CopyPixels, GetMetadataQueryReader,
                                     GetColorContexts, GetThumbnail};

}  // namespace

void* createFrame(BitmapDecoder* decoder) {
    auto* self = newObject<FrameDecode>();
    if (self == nullptr) return nullptr;
    self->table = &frameTable;
    self->pixels = nullptr;
    self->decoder = decoder;
    addDecoderReference(decoder);
    return self;
}

}  // namespace vantrel::codec
