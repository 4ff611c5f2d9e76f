// VantrelCodec.dll's entry point and exports, and the class factory that
// makes its two classes: the WIC decoder and the property handler. Every
// DllGetClassObject call makes a new factory for the class asked for.
#include "codec/BitmapDecoder.h"
#include "codec/Lifetime.h"
#include "codec/PropertyHandler.h"
#include "com/Guids.h"

namespace vantrel::codec {
namespace {

using CreateFunction = HRESULT (*)(REFIID riid, void** ppv);

struct ClassFactory;

// IClassFactory, slot by slot.
struct ClassFactoryTable {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ClassFactory* self, REFIID riid, void** ppv);
    ULONG(STDMETHODCALLTYPE* AddRef)(ClassFactory* self);
    ULONG(STDMETHODCALLTYPE* Release)(ClassFactory* self);
    HRESULT(STDMETHODCALLTYPE* CreateInstance)(ClassFactory* self, IUnknown* outer, REFIID riid, void** ppv);
    HRESULT(STDMETHODCALLTYPE* LockServer)(ClassFactory* self, BOOL lock);
};

// One block on the process heap; the field order is the object's layout.
struct ClassFactory {
    const ClassFactoryTable* table;
    volatile LONG referenceCount;
    CreateFunction create;  // the class this factory makes
};

void destroy(ClassFactory* self) { HeapFree(GetProcessHeap(), 0, self); }

ULONG STDMETHODCALLTYPE AddRef(ClassFactory* self) { return addReference(self->referenceCount); }

ULONG STDMETHODCALLTYPE Release(ClassFactory* self) { return dropReference(self, destroy); }

HRESULT STDMETHODCALLTYPE QueryInterface(ClassFactory* self, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!sameGuid(riid, iidClassFactory) && !sameGuid(riid, iidUnknown)) return E_NOINTERFACE;
    *ppv = self;
    AddRef(self);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CreateInstance(ClassFactory* self, IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return self->create(riid, ppv);
}

HRESULT STDMETHODCALLTYPE LockServer(ClassFactory* /*self*/, BOOL lock) {
    if (lock) {
        InterlockedIncrement(&moduleObjectCount);
    } else {
        InterlockedDecrement(&moduleObjectCount);
    }
    return S_OK;
}

const ClassFactoryTable factoryTable = {QueryInterface, AddRef, Release, CreateInstance, LockServer};

CreateFunction classMaker(REFCLSID rclsid) {
    if (sameGuid(rclsid, decoderClsid)) return createBitmapDecoder;
    if (sameGuid(rclsid, propertyHandlerClsid)) return createPropertyHandler;
    return nullptr;
}

}  // namespace
}  // namespace vantrel::codec

// The loader calls this under its lock: nothing here but turning off the
// thread notifications the module has no use for.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason != DLL_PROCESS_ATTACH) return FALSE;
    DisableThreadLibraryCalls(instance);
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return vantrel::moduleObjectCount != 0 ? S_FALSE : S_OK; }

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    using namespace vantrel::codec;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    const CreateFunction create = classMaker(rclsid);
    if (create == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = newObject<ClassFactory>();
    if (factory == nullptr) return E_OUTOFMEMORY;
    factory->table = &factoryTable;
    factory->create = create;
    // The query takes its own reference; dropping the creation reference then
    // leaves exactly one, or frees the factory when the query failed.
    const HRESULT result = QueryInterface(factory, riid, ppv);
    Release(factory);
    return result;
}
