// The WIC decoder: one IWICBitmapDecoder object that reads an Amiga IFF
// picture from a stream, and hands out frames (IWICBitmapFrameDecode) that
// decode it. The method tables are declared slot by slot in the platform's
// order, as in the thumbnail handler, so no SDK class hierarchy decides the
// layout.
#pragma once

#include "codec/Picture.h"
#include "com/Platform.h"

namespace vantrel::codec {

struct BitmapDecoderTable;

// One block on the process heap; the field order is the object's layout.
struct BitmapDecoder {
    const BitmapDecoderTable* table;  // IWICBitmapDecoder, the object's identity
    volatile LONG referenceCount;
    volatile LONG state;  // decoderEmpty, decoderBusy while Initialize runs, decoderReady after it succeeded
    Picture picture;      // valid once decoderReady
};

inline constexpr LONG decoderEmpty = 0;
inline constexpr LONG decoderBusy = 1;
inline constexpr LONG decoderReady = 2;

// A new decoder, through the interface asked for (IUnknown or
// IWICBitmapDecoder); the class factory's CreateInstance.
HRESULT createBitmapDecoder(REFIID riid, void** ppv);

ULONG addDecoderReference(BitmapDecoder* decoder);
ULONG releaseDecoder(BitmapDecoder* decoder);

// What the decoder and its frame answer for what the pictures do not carry
// (metadata, previews, thumbnails): the out-pointer cleared and WIC's code.
template <class Interface>
HRESULT notCarried(Interface** out, HRESULT code) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    return code;
}

// No colour contexts: the pictures have none.
inline HRESULT noColorContexts(UINT* actual) {
    if (actual == nullptr) return E_INVALIDARG;
    *actual = 0;
    return S_OK;
}

// A new frame of an initialised decoder, holding a reference on it: the
// IWICBitmapFrameDecode pointer, or null when the heap is exhausted.
void* createFrame(BitmapDecoder* decoder);

}  // namespace vantrel::codec
