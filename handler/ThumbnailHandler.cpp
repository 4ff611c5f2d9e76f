/*
 * Builds the handler's three COM method tables from plain functions and finds the object behind
 * any of its interface pointers by subtracting that field's offset. All three interfaces share one
 * QueryInterface and one reference count. The provider and stream entries convert their self
 * pointer and forward to the shared functions or to initializeHandler, initializeHandlerFromStream
 * and renderThumbnail. createThumbnailHandler fills a heap block with the table pointers, and the
 * last Release frees it after releasePicture.
 */
#include "handler/ThumbnailHandler.h"

#include <cstddef>

#include "com/Guids.h"

namespace vantrel {
namespace {

// The object behind one of its interface pointers: the pointer is the address
// of the table field at that offset.
template <std::size_t offset, class Pointer>
ThumbnailHandler* fromInterface(Pointer pointer) {
    // thumbnailProvider is the pointer field just after initializeWithFile. On a 64-bit build its
    // pointer is therefore 8 bytes into the object, and 8 is subtracted.
    auto* bytes = reinterpret_cast<unsigned char*>(pointer);
    return reinterpret_cast<ThumbnailHandler*>(bytes - offset);
}

ThumbnailHandler* fromProvider(ThumbnailProviderTable::Self provider) {
    return fromInterface<offsetof(ThumbnailHandler, thumbnailProvider)>(provider);
}

ThumbnailHandler* fromStreamInitializer(InitializeWithStreamTable::Self initializer) {
    return fromInterface<offsetof(ThumbnailHandler, initializeWithStream)>(initializer);
}

// releasePicture reads view and streamBlock from the object, so it must run before the block
// holding them is freed.
void destroy(ThumbnailHandler* self) {
    releasePicture(*self);
    HeapFree(GetProcessHeap(), 0, self);
}

// Each reference also adds one to moduleObjectCount, and createThumbnailHandler adds one for the
// first reference. That count therefore sums references across live handlers, not objects.
ULONG STDMETHODCALLTYPE AddRef(ThumbnailHandler* self) {
    InterlockedIncrement(&moduleObjectCount);
    return ++self->referenceCount;
}

ULONG STDMETHODCALLTYPE Release(ThumbnailHandler* self) {
    // The new count is kept in a local because the object may be freed before it is returned.
    const std::uint32_t count = --self->referenceCount;
    if (count == 0) destroy(self);
    InterlockedDecrement(&moduleObjectCount);  // the object may be gone: not touched again
    return count;
}

HRESULT STDMETHODCALLTYPE QueryInterface(ThumbnailHandler* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = handlerInterface(*self, riid);
    // An unknown riid leaves *ppv null, as COM requires with E_NOINTERFACE.
    if (*ppv == nullptr) return E_NOINTERFACE;
    // Whichever interface is handed out, the one shared count is raised.
    AddRef(self);
    return S_OK;
}

// grfMode is not used; initializeHandler opens the file for reading in every case.
HRESULT STDMETHODCALLTYPE Initialize(ThumbnailHandler* self, LPCWSTR pszFilePath, DWORD /*grfMode*/) {
    return initializeHandler(*self, pszFilePath);
}

HRESULT STDMETHODCALLTYPE providerQueryInterface(ThumbnailProviderTable::Self self, REFIID riid, void** ppv) {
    return QueryInterface(fromProvider(self), riid, ppv);
}

ULONG STDMETHODCALLTYPE providerAddRef(ThumbnailProviderTable::Self self) { return AddRef(fromProvider(self)); }

ULONG STDMETHODCALLTYPE providerRelease(ThumbnailProviderTable::Self self) { return Release(fromProvider(self)); }

HRESULT STDMETHODCALLTYPE GetThumbnail(ThumbnailProviderTable::Self self, UINT /*cx*/, HBITMAP* phbmp,
                                       WTS_ALPHATYPE* pdwAlpha) {
    // cx is not passed on: renderThumbnail receives only the handler and the two out pointers.
    return renderThumbnail(*fromProvider(self), phbmp, pdwAlpha);
}

HRESULT STDMETHODCALLTYPE streamQueryInterface(InitializeWithStreamTable::Self self, REFIID riid, void** ppv) {
    return QueryInterface(fromStreamInitializer(self), riid, ppv);
}

ULONG STDMETHODCALLTYPE streamAddRef(InitializeWithStreamTable::Self self) {
    return AddRef(fromStreamInitializer(self));
}

ULONG STDMETHODCALLTYPE streamRelease(InitializeWithStreamTable::Self self) {
    return Release(fromStreamInitializer(self));
}

// grfMode is ignored: the stream is only ever read.
HRESULT STDMETHODCALLTYPE InitializeFromStream(InitializeWithStreamTable::Self self, IStream* pstream,
                                               DWORD /*grfMode*/) {
    return initializeHandlerFromStream(*fromStreamInitializer(self), pstream);
}

// Slots follow each interface's order: the three IUnknown methods, then its own method. The file
// table's functions take ThumbnailHandler* directly because that table pointer is the object's
// first field, so its interface pointer and the object's address coincide.
const InitializeWithFileTable initializeWithFileTable = {QueryInterface, AddRef, Release, Initialize};
const ThumbnailProviderTable thumbnailProviderTable = {providerQueryInterface, providerAddRef, providerRelease,
                                                       GetThumbnail};
const InitializeWithStreamTable initializeWithStreamTable = {streamQueryInterface, streamAddRef, streamRelease,
                                                             InitializeFromStream};

}  // namespace

bool isHandlerInterface(REFIID riid) {
    return sameGuid(riid, iidUnknown) || sameGuid(riid, iidInitializeWithFile) ||
           sameGuid(riid, iidThumbnailProvider) || sameGuid(riid, iidInitializeWithStream);
}

void* handlerInterface(ThumbnailHandler& handler, REFIID riid) {
    // IUnknown gets the file interface's pointer, so every query for IUnknown yields the same
    // address, the identity COM compares.
    if (sameGuid(riid, iidInitializeWithFile) || sameGuid(riid, iidUnknown)) return &handler.initializeWithFile;
    if (sameGuid(riid, iidThumbnailProvider)) return &handler.thumbnailProvider;
    if (sameGuid(riid, iidInitializeWithStream)) return &handler.initializeWithStream;
    return nullptr;
}

ThumbnailHandler* createThumbnailHandler() {
    // The block is raw heap memory with no constructor run. view, fileSize and streamBlock stay
    // unset until an Initialize succeeds, which is why releasePicture checks initialized first.
    auto* self = static_cast<ThumbnailHandler*>(allocFromProcessHeap(GetProcessHeap(), sizeof(ThumbnailHandler)));
    if (self == nullptr) return nullptr;
    self->referenceCount = 1;
    self->initialized = false;
    InterlockedIncrement(&moduleObjectCount);
    self->initializeWithFile = &initializeWithFileTable;
    self->thumbnailProvider = &thumbnailProviderTable;
    self->initializeWithStream = &initializeWithStreamTable;
    return self;
}

}  // namespace vantrel
