// The thumbnail handler: one COM object with three interfaces,
// IInitializeWithFile and IInitializeWithStream (the Shell hands over the
// picture by path, or as a stream when the handler runs isolated) and
// IThumbnailProvider (the Shell asks for the bitmap). The method tables are
// declared here slot by slot in the platform's order, so that no SDK class
// hierarchy decides the object's layout.
#pragma once

#include <cstdint>

#include "com/ObjectCount.h"
#include "iff/ImageInfo.h"

namespace vantrel {

// The platform's alpha types for a thumbnail bitmap.
enum WTS_ALPHATYPE : int { WTSAT_UNKNOWN = 0, WTSAT_RGB = 1, WTSAT_ARGB = 2 };

struct ThumbnailHandler;

// IInitializeWithFile; self is the object's first interface pointer.
struct InitializeWithFileTable {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ThumbnailHandler* self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(ThumbnailHandler* self);
    ULONG(STDMETHODCALLTYPE* Release)(ThumbnailHandler* self);
    HRESULT(STDMETHODCALLTYPE* Initialize)(ThumbnailHandler* self, LPCWSTR pszFilePath, DWORD grfMode);
};

// IThumbnailProvider; self is the object's second interface pointer.
struct ThumbnailProviderTable {
    using Self = const ThumbnailProviderTable**;
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* GetThumbnail)(Self self, UINT cx, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha);
};

// IInitializeWithStream; self is the object's third interface pointer.
struct InitializeWithStreamTable {
    using Self = const InitializeWithStreamTable**;
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* Initialize)(Self self, IStream* pstream, DWORD grfMode);
};

// One block on the process heap; the field order is the object's layout.
struct ThumbnailHandler {
    const InitializeWithFileTable* initializeWithFile;      // primary pointer, the object's identity
    const ThumbnailProviderTable* thumbnailProvider;        // second interface pointer
    const InitializeWithStreamTable* initializeWithStream;  // third interface pointer
    std::uint32_t referenceCount;                           // plain: calls arrive one at a time
    // The picture's bytes: a read-only view of the whole file, or the block
    // a stream was read into (streamBlock); null before either.
    const std::uint8_t* view;
    std::uint64_t fileSize;
    bool initialized;     // set by the first successful Initialize of either kind, for good
    bool streamBlock;     // view is a process-heap block, not a mapped view
    ImageInfo imageInfo;  // points into view; valid only while initialized
};

// A new handler with reference count 1, not initialised, counted in
// moduleObjectCount; null when the heap is exhausted.
ThumbnailHandler* createThumbnailHandler();

// True for the interfaces a handler has: IUnknown and its three.
bool isHandlerInterface(REFIID riid);

// The handler's pointer for one of those interfaces (IUnknown: its identity),
// without taking a reference; null for any other.
void* handlerInterface(ThumbnailHandler& handler, REFIID riid);

// Opens, maps and parses the file (IInitializeWithFile::Initialize).
HRESULT initializeHandler(ThumbnailHandler& handler, LPCWSTR path);

// Reads the stream into a block of its own and parses it in place
// (IInitializeWithStream::Initialize).
HRESULT initializeHandlerFromStream(ThumbnailHandler& handler, IStream* stream);

// Whether bytes of this size make a picture the handler takes; fills info.
bool acceptPicture(ImageInfo& info, const std::uint8_t* bytes, std::uint64_t size);

// Gives back the view or block of an initialised handler.
void releasePicture(const ThumbnailHandler& handler);

// Renders the picture into a new bitmap (IThumbnailProvider::GetThumbnail).
HRESULT renderThumbnail(const ThumbnailHandler& handler, HBITMAP* phbmp, WTS_ALPHATYPE* pdwAlpha);

}  // namespace vantrel
