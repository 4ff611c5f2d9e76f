// DllGetClassObject: a new class factory (com/ClassFactory) for the handler's
// class, whose CreateInstance makes thumbnail handlers.
#include "com/ClassFactory.h"
#include "com/Guids.h"
#include "handler/ThumbnailHandler.h"

namespace vantrel {
namespace {

// IUnknown gives the new handler's identity, as COM asks for it when it
// creates the handler for another apartment or process; the handler's own
// interfaces give their pointers. Any other is refused before anything is made.
HRESULT createHandler(REFIID riid, void** ppv) {
    if (!isHandlerInterface(riid)) return E_NOINTERFACE;
    ThumbnailHandler* handler = createThumbnailHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    *ppv = handlerInterface(*handler, riid);  // the creation reference is the one handed out
    return S_OK;
}

}  // namespace
}  // namespace vantrel

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    using namespace vantrel;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!sameGuid(rclsid, handlerClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    return newClassFactory(createHandler, riid, ppv);
}
