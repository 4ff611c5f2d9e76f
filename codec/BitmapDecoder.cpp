/*
 * Implements a WIC bitmap decoder as a C-style COM object: BitmapDecoder holds a pointer to a
 * function table laid out like IWICBitmapDecoder, a reference count, a state and the loaded
 * picture. createBitmapDecoder fills in the table and the empty state, then hands out the
 * requested interface. WIC may call QueryCapability to test the first twelve bytes, and Initialize
 * then reads the whole stream into the decoder, moving its state from empty through busy to ready.
 * GetFrameCount and GetFrame work only once the state is ready, and GetFrame builds the single
 * frame through createFrame. Releasing the last reference frees the picture (when one was read)
 * and the object; palette, metadata, preview and thumbnail requests are answered as not supported.
 */
#include "codec/BitmapDecoder.h"

#include <wincodec.h>

#include "com/Lifetime.h"
#include "com/Guids.h"
#include "iff/Parser.h"

namespace vantrel::codec {

// IWICBitmapDecoder, slot by slot.
struct BitmapDecoderTable {
    using Self = BitmapDecoder*;
    // WIC calls these slots by position, so the fields must stay in the interface's order, with
    // IUnknown's three first.
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* QueryCapability)(Self self, IStream* stream, DWORD* capability);
    HRESULT(STDMETHODCALLTYPE* Initialize)(Self self, IStream* stream, WICDecodeOptions options);
    HRESULT(STDMETHODCALLTYPE* GetContainerFormat)(Self self, GUID* format);
    HRESULT(STDMETHODCALLTYPE* GetDecoderInfo)(Self self, IWICBitmapDecoderInfo** info);
    HRESULT(STDMETHODCALLTYPE* CopyPalette)(Self self, IWICPalette* palette);
    HRESULT(STDMETHODCALLTYPE* GetMetadataQueryReader)(Self self, IWICMetadataQueryReader** reader);
    HRESULT(STDMETHODCALLTYPE* GetPreview)(Self self, IWICBitmapSource** preview);
    HRESULT(STDMETHODCALLTYPE* GetColorContexts)(Self self, UINT count, IWICColorContext** contexts, UINT* actual);
    HRESULT(STDMETHODCALLTYPE* GetThumbnail)(Self self, IWICBitmapSource** thumbnail);
    HRESULT(STDMETHODCALLTYPE* GetFrameCount)(Self self, UINT* count);
    HRESULT(STDMETHODCALLTYPE* GetFrame)(Self self, UINT index, IWICBitmapFrameDecode** frame);
};

namespace {

// The group header: "FORM", its length and the form type, which the parser
// tests alone for callers that see no more of the file.
constexpr std::uint8_t headerSize = 12;

// Used both to move the stream and, with offset 0 and STREAM_SEEK_CUR, to learn its current
// position.
HRESULT seekTo(IStream* stream, ULONGLONG offset, DWORD origin, ULARGE_INTEGER* now) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(offset);
    return stream->Seek(move, origin, now);
}

// The first twelve bytes of the stream, read whole (short reads accepted);
// S_FALSE when the stream ends before them.
HRESULT readHeader(IStream* stream, std::uint8_t* header) {
    // The header is always read from the stream's start, whatever its current position.
    const HRESULT status = seekTo(stream, 0, STREAM_SEEK_SET, nullptr);
    if (FAILED(status)) return status;
    for (ULONG have = 0; have < headerSize;) {
        ULONG got = 0;
        const HRESULT read = stream->Read(header + have, headerSize - have, &got);
        if (FAILED(read)) return read;
        // A count larger than the bytes asked for would push have past the buffer; for example,
        // with 5 bytes read the next request is 7, so any reply above 7 stops the read.
        if (got == 0 || got > headerSize - have) return S_FALSE;  // ended early, or misbehaved
        have += got;
    }
    return S_OK;
}

void destroy(BitmapDecoder* self) {
    // Only a ready decoder holds a picture; an empty or busy one has nothing to free.
    if (self->state == decoderReady) freePicture(self->picture);
    HeapFree(GetProcessHeap(), 0, self);
}

ULONG STDMETHODCALLTYPE AddRef(BitmapDecoder* self) { return addReference(self->referenceCount); }

ULONG STDMETHODCALLTYPE Release(BitmapDecoder* self) { return dropReference(self, destroy); }

// Both identities return the same pointer, since the table begins with IUnknown's slots; on
// success the reference is added, as COM requires.
HRESULT STDMETHODCALLTYPE QueryInterface(BitmapDecoder* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!sameGuid(riid, iidUnknown) && !sameGuid(riid, iidWicBitmapDecoder)) return E_NOINTERFACE;
    *ppv = self;
    AddRef(self);
    return S_OK;
}

// Reads the header and puts the stream back where it was.
HRESULT STDMETHODCALLTYPE QueryCapability(BitmapDecoder* /*self*/, IStream* stream, DWORD* capability) {
    // The capability is zeroed first, so every failing path, including invalid arguments, leaves
    // it at 0.
    if (capability != nullptr) *capability = 0;
    if (stream == nullptr || capability == nullptr) return E_INVALIDARG;
    ULARGE_INTEGER start;
    // Records the current position so the stream can be put back afterwards.
    HRESULT status = seekTo(stream, 0, STREAM_SEEK_CUR, &start);
    if (FAILED(status)) return status;
    std::uint8_t header[headerSize];
    status = readHeader(stream, header);
    // A stream shorter than the header makes readHeader return S_FALSE, which is not a failure:
    // the capability stays 0 and the method still returns S_OK.
    if (status == S_OK && startsPictureForm(header, header + headerSize))
        *capability = WICBitmapDecoderCapabilityCanDecodeSomeImages;
    // The position is restored even after a failed read, and the read's error takes precedence
    // over a restore error.
    const HRESULT restored = seekTo(stream, start.QuadPart, STREAM_SEEK_SET, nullptr);
    if (FAILED(status)) return status;
    return FAILED(restored) ? restored : S_OK;
}

// The picture starts at the stream's start, where WIC matched its pattern;
// the stream is read once, whole, and the decoder keeps the block.
HRESULT STDMETHODCALLTYPE Initialize(BitmapDecoder* self, IStream* stream, WICDecodeOptions /*options*/) {
    if (stream == nullptr) return E_INVALIDARG;
    // Only one call can move the state from empty to busy; a second Initialize while busy or after
    // success gets WINCODEC_ERR_WRONGSTATE.
    if (InterlockedCompareExchange(&self->state, decoderBusy, decoderEmpty) != decoderEmpty) {
        return WINCODEC_ERR_WRONGSTATE;
    }
    HRESULT status = seekTo(stream, 0, STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(status)) status = readPicture(stream, self->picture, WINCODEC_ERR_UNKNOWNIMAGEFORMAT);
    // A failure puts the state back to empty, so Initialize may be tried again.
    InterlockedExchange(&self->state, SUCCEEDED(status) ? decoderReady : decoderEmpty);
    // Success codes other than S_OK are reported as S_OK.
    return SUCCEEDED(status) ? S_OK : status;
}

HRESULT STDMETHODCALLTYPE GetContainerFormat(BitmapDecoder* /*self*/, GUID* format) {
    // Answered in any state, before or after Initialize.
    if (format == nullptr) return E_INVALIDARG;
    *format = iffContainerFormat;
    return S_OK;
}

// WIC's own description of this decoder, from its registration.
HRESULT STDMETHODCALLTYPE GetDecoderInfo(BitmapDecoder* /*self*/, IWICBitmapDecoderInfo** info) {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    IWICImagingFactory* factory = nullptr;
    HRESULT status = CoCreateInstance(clsidWicImagingFactory, nullptr, CLSCTX_INPROC_SERVER, iidWicImagingFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(status)) return status;
    IWICComponentInfo* component = nullptr;
    status = factory->CreateComponentInfo(decoderClsid, &component);
    // The factory is released as soon as the component info has been asked for, whether or not
    // that request succeeded.
    factory->Release();
    if (FAILED(status)) return status;
    // The query sets *info itself, so on failure it is left as it was cleared above.
    status = component->QueryInterface(iidWicBitmapDecoderInfo, reinterpret_cast<void**>(info));
    component->Release();
    return status;
}

HRESULT STDMETHODCALLTYPE CopyPalette(BitmapDecoder* /*self*/, IWICPalette* /*palette*/) {
    // The picture's colours are given only through its frame, never as a container palette.
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
}

HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(BitmapDecoder* /*self*/, IWICMetadataQueryReader** reader) {
    return notCarried(reader, WINCODEC_ERR_UNSUPPORTEDOPERATION);
}

HRESULT STDMETHODCALLTYPE GetPreview(BitmapDecoder* /*self*/, IWICBitmapSource** preview) {
    return notCarried(preview, WINCODEC_ERR_UNSUPPORTEDOPERATION);
}

HRESULT STDMETHODCALLTYPE GetColorContexts(BitmapDecoder* /*self*/, UINT /*count*/, IWICColorContext** /*contexts*/,
                                           UINT* actual) {
    return noColorContexts(actual);
}

HRESULT STDMETHODCALLTYPE GetThumbnail(BitmapDecoder* /*self*/, IWICBitmapSource** thumbnail) {
    return notCarried(thumbnail, WINCODEC_ERR_CODECNOTHUMBNAIL);
}

HRESULT STDMETHODCALLTYPE GetFrameCount(BitmapDecoder* self, UINT* count) {
    if (count == nullptr) return E_INVALIDARG;
    *count = 0;
    if (self->state != decoderReady) return WINCODEC_ERR_NOTINITIALIZED;
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetFrame(BitmapDecoder* self, UINT index, IWICBitmapFrameDecode** frame) {
    if (frame == nullptr) return E_INVALIDARG;
    *frame = nullptr;
    if (self->state != decoderReady) return WINCODEC_ERR_NOTINITIALIZED;
    // A picture has exactly one frame, index 0.
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    *frame = static_cast<IWICBitmapFrameDecode*>(createFrame(self));
    // createFrame returning null is treated as an allocation failure.
    return *frame != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The initialisers must follow the field order of BitmapDecoderTable slot for slot.
const BitmapDecoderTable decoderTable = {QueryInterface, AddRef,        Release,          QueryCapability,
                                         Initialize,     GetContainerFormat, GetDecoderInfo, CopyPalette,
                                         GetMetadataQueryReader, GetPreview, GetColorContexts, GetThumbnail,
                                         GetFrameCount,  GetFrame};

}  // namespace

// These let code outside this file's anonymous namespace add and drop decoder references.
ULONG addDecoderReference(BitmapDecoder* decoder) { return AddRef(decoder); }
ULONG releaseDecoder(BitmapDecoder* decoder) { return Release(decoder); }

HRESULT createBitmapDecoder(REFIID riid, void** ppv) {
    auto* self = newObject<BitmapDecoder>();
    if (self == nullptr) return E_OUTOFMEMORY;
    // The table and state are set before QueryInterface, so the object is complete when it is
    // handed out.
    self->table = &decoderTable;
    self->state = decoderEmpty;
    // The query takes its own reference; dropping the creation reference then
    // leaves one, or frees the decoder when the query failed.
    const HRESULT status = QueryInterface(self, riid, ppv);
    Release(self);
    return status;
}

}  // namespace vantrel::codec
