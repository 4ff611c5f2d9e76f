/*
 * Gives a picture's width, height, dimensions text and bit depth through IPropertyStore. The
 * object is one heap block that starts with three table pointers, one for each interface. The
 * capabilities and initializer functions map their pointer back to the block and pass the call to
 * the store's QueryInterface, AddRef and Release, so all interfaces share one reference count.
 * Initialize reads the stream once, keeps only the PictureFacts, and frees the bytes. Until it
 * succeeds, GetCount reports nothing and GetAt and GetValue answer as though the store were empty.
 */
#include "codec/PropertyHandler.h"

#include <cstddef>

#include <propsys.h>

#include "com/Lifetime.h"
#include "codec/Picture.h"
#include "com/Guids.h"

namespace vantrel::codec {
namespace {

// Declared early so that each table can name its Self type.
struct PropertyHandler;

// IPropertyStore; self is the object's first interface pointer, its identity.
struct PropertyStoreTable {
    using Self = PropertyHandler*;
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* GetCount)(Self self, DWORD* count);
    HRESULT(STDMETHODCALLTYPE* GetAt)(Self self, DWORD index, PROPERTYKEY* key);
    HRESULT(STDMETHODCALLTYPE* GetValue)(Self self, REFPROPERTYKEY key, PROPVARIANT* value);
    HRESULT(STDMETHODCALLTYPE* SetValue)(Self self, REFPROPERTYKEY key, REFPROPVARIANT value);
    HRESULT(STDMETHODCALLTYPE* Commit)(Self self);
};

// IPropertyStoreCapabilities; self is the second interface pointer.
struct CapabilitiesTable {
    using Self = const CapabilitiesTable**;
    // self points at the capabilities field, which holds this table's address; fromCapabilities
    // subtracts that field's offset to reach the object.
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* IsPropertyWritable)(Self self, REFPROPERTYKEY key);
};

// IInitializeWithStream; self is the third interface pointer.
struct StreamInitializerTable {
    using Self = const StreamInitializerTable**;
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(Self self);
    ULONG(STDMETHODCALLTYPE* Release)(Self self);
    HRESULT(STDMETHODCALLTYPE* Initialize)(Self self, IStream* stream, DWORD mode);
};

// One block on the process heap; the field order is the object's layout.
struct PropertyHandler {
    // Comes first so that its address is also the object's IUnknown identity.
    const PropertyStoreTable* propertyStore;
    const CapabilitiesTable* capabilities;
    const StreamInitializerTable* streamInitializer;
    volatile LONG referenceCount;
    volatile LONG state;  // as the decoder's: empty, busy, ready
    // Copied out of the picture, so no stream bytes need to outlive Initialize.
    PictureFacts facts;   // valid once ready
};

// Initialize changes the state from empty to busy with a compare-exchange, so only one call can be
// reading at a time.
constexpr LONG handlerEmpty = 0;
constexpr LONG handlerBusy = 1;
constexpr LONG handlerReady = 2;

// System.Image's property set and the four properties given, in GetAt's order.
constexpr GUID imageProperties = {0x6444048F, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}};
constexpr DWORD horizontalSize = 3;
constexpr DWORD verticalSize = 4;
constexpr DWORD bitDepth = 7;
constexpr DWORD dimensions = 13;
// Index order for GetAt: for example, index 2 gives dimensions and index 3 gives bit depth.
constexpr DWORD propertyIds[] = {horizontalSize, verticalSize, dimensions, bitDepth};
constexpr DWORD propertyCount = sizeof propertyIds / sizeof *propertyIds;

PropertyHandler* fromCapabilities(CapabilitiesTable::Self self) {
    return objectAt<PropertyHandler, offsetof(PropertyHandler, capabilities)>(self);
}

PropertyHandler* fromInitializer(StreamInitializerTable::Self self) {
    return objectAt<PropertyHandler, offsetof(PropertyHandler, streamInitializer)>(self);
}

// Gives the address of the matching table-pointer field, which is the interface pointer; IUnknown
// and IPropertyStore both get the first field, so the identity stays the same.
void* handlerInterface(PropertyHandler* self, REFIID riid) {
    if (sameGuid(riid, iidUnknown) || sameGuid(riid, iidPropertyStore)) return &self->propertyStore;
    if (sameGuid(riid, iidPropertyStoreCapabilities)) return &self->capabilities;
    if (sameGuid(riid, iidInitializeWithStream)) return &self->streamInitializer;
    return nullptr;
}

// Frees only the block itself, because Initialize already gave back the stream's bytes.
void destroy(PropertyHandler* self) { HeapFree(GetProcessHeap(), 0, self); }

ULONG STDMETHODCALLTYPE AddRef(PropertyHandler* self) { return addReference(self->referenceCount); }

ULONG STDMETHODCALLTYPE Release(PropertyHandler* self) { return dropReference(self, destroy); }

HRESULT STDMETHODCALLTYPE QueryInterface(PropertyHandler* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = handlerInterface(self, riid);
    // handlerInterface has already left *ppv null on an unknown interface, as COM requires.
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef(self);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetCount(PropertyHandler* self, DWORD* count) {
    if (count == nullptr) return E_POINTER;
    *count = self->state == handlerReady ? propertyCount : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE GetAt(PropertyHandler* self, DWORD index, PROPERTYKEY* key) {
    if (key == nullptr) return E_POINTER;
    // The key is cleared before the checks, so a failed call still leaves it zeroed.
    key->fmtid = GUID{};
    key->pid = 0;
    if (self->state != handlerReady || index >= propertyCount) return E_INVALIDARG;
    key->fmtid = imageProperties;
    key->pid = propertyIds[index];
    return S_OK;
}

// "640 x 512", as Windows writes System.Image.Dimensions, in memory of COM's
// task allocator, which the caller frees with PropVariantClear.
wchar_t* dimensionsText(const PictureFacts& facts) {
    // Ten digits per side is enough, since the largest 32-bit value has ten digits.
    wchar_t digits[2][10];
    unsigned lengths[2] = {0, 0};
    const std::uint32_t sides[2] = {facts.width, facts.height};
    for (int side = 0; side < 2; ++side) {
        wchar_t reversed[10];
        std::uint32_t value = sides[side];
        // A do-while loop, so a side of 0 still gives the digit "0".
        do {
            reversed[lengths[side]++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (unsigned i = 0; i < lengths[side]; ++i) digits[side][i] = reversed[lengths[side] - 1 - i];
    }
    // The extra 4 is for " x " and the terminator: 640 and 512 need 3 + 3 + 4 = 10 characters.
    auto* text = static_cast<wchar_t*>(CoTaskMemAlloc((lengths[0] + lengths[1] + 4) * sizeof(wchar_t)));
    if (text == nullptr) return nullptr;
    wchar_t* at = text;
    for (unsigned i = 0; i < lengths[0]; ++i) *at++ = digits[0][i];
    *at++ = L' ';
    *at++ = L'x';
    *at++ = L' ';
    for (unsigned i = 0; i < lengths[1]; ++i) *at++ = digits[1][i];
    *at = L'\0';
    return text;
}

void setNumber(PROPVARIANT* value, std::uint32_t number) {
    value->vt = VT_UI4;
    value->ulVal = number;
}

// A key this store does not have gives an empty value and S_OK.
HRESULT STDMETHODCALLTYPE GetValue(PropertyHandler* self, REFPROPERTYKEY key, PROPVARIANT* value) {
    if (value == nullptr) return E_POINTER;
    *value = PROPVARIANT{};  // VT_EMPTY
    if (self->state != handlerReady || !sameGuid(key.fmtid, imageProperties)) return S_OK;
    const PictureFacts& facts = self->facts;
    // The ids differ, so at most one branch applies; any other pid leaves the value VT_EMPTY.
    if (key.pid == horizontalSize) setNumber(value, facts.width);
    if (key.pid == verticalSize) setNumber(value, facts.height);
    if (key.pid == bitDepth) setNumber(value, facts.bitDepth);
    if (key.pid == dimensions) {
        value->pwszVal = dimensionsText(facts);
        if (value->pwszVal == nullptr) return E_OUTOFMEMORY;
        // vt is set only after the allocation succeeded, so an out-of-memory result leaves
        // VT_EMPTY.
        value->vt = VT_LPWSTR;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SetValue(PropertyHandler* /*self*/, REFPROPERTYKEY /*key*/, REFPROPVARIANT /*value*/) {
    // The store is read-only, and any write is refused.
    return STG_E_ACCESSDENIED;
}

HRESULT STDMETHODCALLTYPE Commit(PropertyHandler* /*self*/) { return STG_E_ACCESSDENIED; }

HRESULT STDMETHODCALLTYPE capabilitiesQueryInterface(CapabilitiesTable::Self self, REFIID riid, void** ppv) {
    return QueryInterface(fromCapabilities(self), riid, ppv);
}

ULONG STDMETHODCALLTYPE capabilitiesAddRef(CapabilitiesTable::Self self) { return AddRef(fromCapabilities(self)); }

ULONG STDMETHODCALLTYPE capabilitiesRelease(CapabilitiesTable::Self self) { return Release(fromCapabilities(self)); }

HRESULT STDMETHODCALLTYPE IsPropertyWritable(CapabilitiesTable::Self /*self*/, REFPROPERTYKEY /*key*/) {
    // S_FALSE for every key: nothing can be written.
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE initializerQueryInterface(StreamInitializerTable::Self self, REFIID riid, void** ppv) {
    return QueryInterface(fromInitializer(self), riid, ppv);
}

ULONG STDMETHODCALLTYPE initializerAddRef(StreamInitializerTable::Self self) { return AddRef(fromInitializer(self)); }

ULONG STDMETHODCALLTYPE initializerRelease(StreamInitializerTable::Self self) {
    return Release(fromInitializer(self));
}

// The header is parsed and the facts kept; nothing is decoded, and the
// stream's bytes are given back at once. mode is ignored: it is only read.
HRESULT STDMETHODCALLTYPE Initialize(StreamInitializerTable::Self initializer, IStream* stream, DWORD /*mode*/) {
    PropertyHandler* self = fromInitializer(initializer);
    // Checked before the state is claimed, so a null stream does not leave the handler stuck in
    // busy.
    if (stream == nullptr) return E_INVALIDARG;
    // Any later Initialize is refused, whether it comes during a read or after a success.
    if (InterlockedCompareExchange(&self->state, handlerBusy, handlerEmpty) != handlerEmpty) {
        return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    }
    Picture picture;
    // E_INVALIDARG is returned for bytes that are not a picture.
    const HRESULT status = readPicture(stream, picture, E_INVALIDARG);
    if (SUCCEEDED(status)) {
        // Read before freePicture, since the facts come from info, which points into the bytes.
        self->facts = pictureFacts(picture);
        freePicture(picture);
    }
    // Set after the facts are written; on failure the state goes back to empty so Initialize can
    // be called again.
    InterlockedExchange(&self->state, SUCCEEDED(status) ? handlerReady : handlerEmpty);
    return status;
}

// Entries are in IPropertyStore's slot order, so they must match the table's fields.
const PropertyStoreTable propertyStoreTable = {QueryInterface, AddRef, Release, GetCount,
                                               GetAt,          GetValue, SetValue, Commit};
const CapabilitiesTable capabilitiesTable = {capabilitiesQueryInterface, capabilitiesAddRef, capabilitiesRelease,
                                             IsPropertyWritable};
const StreamInitializerTable streamInitializerTable = {initializerQueryInterface, initializerAddRef,
                                                       initializerRelease, Initialize};

}  // namespace

HRESULT createPropertyHandler(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    auto* self = newObject<PropertyHandler>();
    if (self == nullptr) return E_OUTOFMEMORY;
    self->propertyStore = &propertyStoreTable;
    self->capabilities = &capabilitiesTable;
    self->streamInitializer = &streamInitializerTable;
    // The state is set explicitly, so GetCount reports nothing before Initialize.
    self->state = handlerEmpty;
    // The query takes its own reference, and Release drops the creation one: one reference is left
    // on success, or the block is freed if the query failed.
    const HRESULT status = QueryInterface(self, riid, ppv);
    Release(self);
    return status;
}

}  // namespace vantrel::codec
