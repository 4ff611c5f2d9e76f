#include "com/ClassFactory.h"

#include "com/Guids.h"
#include "com/Lifetime.h"

namespace vantrel {
namespace {

struct ClassFactory;

// IClassFactory, slot by slot.
struct ClassFactoryTable {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ClassFactory* self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(ClassFactory* self);
    ULONG(STDMETHODCALLTYPE* Release)(ClassFactory* self);
    HRESULT(STDMETHODCALLTYPE* CreateInstance)(ClassFactory* self, IUnknown* pUnkOuter, REFIID riid, void** ppv);
    HRESULT(STDMETHODCALLTYPE* LockServer)(ClassFactory* self, BOOL fLock);
};

// One block on the process heap; the field order is the object's layout.
struct ClassFactory {
    const ClassFactoryTable* classFactory;
    volatile LONG referenceCount;  // interlocked: a factory may be shared between threads
    CreateFunction create;         // the class this factory makes
};

void destroy(ClassFactory* self) { HeapFree(GetProcessHeap(), 0, self); }

ULONG STDMETHODCALLTYPE AddRef(ClassFactory* self) { return addReference(self->referenceCount); }

// The factory may be gone once its count reaches zero: not touched again.
ULONG STDMETHODCALLTYPE Release(ClassFactory* self) { return dropReference(self, destroy); }

HRESULT STDMETHODCALLTYPE QueryInterface(ClassFactory* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!sameGuid(riid, iidClassFactory) && !sameGuid(riid, iidUnknown)) return E_NOINTERFACE;
    *ppv = self;
    AddRef(self);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CreateInstance(ClassFactory* self, IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    return self->create(riid, ppv);
}

HRESULT STDMETHODCALLTYPE LockServer(ClassFactory* /*self*/, BOOL fLock) {
    if (fLock) {
        InterlockedIncrement(&moduleObjectCount);
    } else {
        InterlockedDecrement(&moduleObjectCount);
    }
    return S_OK;
}

const ClassFactoryTable classFactoryTable = {QueryInterface, AddRef, Release, CreateInstance, LockServer};

}  // namespace

HRESULT newClassFactory(CreateFunction create, REFIID riid, void** ppv) {
    auto* factory = newObject<ClassFactory>();
    if (factory == nullptr) return E_OUTOFMEMORY;
    factory->classFactory = &classFactoryTable;
    factory->create = create;
    // The query takes its own reference; dropping the creation reference then
    // leaves exactly one, or frees the factory when the query failed.
    const HRESULT result = QueryInterface(factory, riid, ppv);
    Release(factory);
    return result;
}

}  // namespace vantrel
