// VantrelCodec.dll's entry point and exports. DllGetClassObject makes a new
// class factory (com/ClassFactory) for the class asked for: the WIC decoder
// or the property handler.
#include "codec/BitmapDecoder.h"
#include "codec/PropertyHandler.h"
#include "com/ClassFactory.h"
#include "com/Guids.h"
#include "com/ObjectCount.h"

namespace vantrel::codec {
namespace {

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
    using namespace vantrel;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    const CreateFunction create = codec::classMaker(rclsid);
    if (create == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return newClassFactory(create, riid, ppv);
}
