/*
 * Drives the registered thumbnail handler purely through its COM interfaces. renderThumbnail
 * creates it asking for IThumbnailProvider, initialises it through one of two helpers, then asks
 * for the bitmap. Each step stops at the first failing HRESULT and returns it with the name of the
 * call, so the caller can say where things stopped.
 */
#include "Thumbnail.h"

#include <objbase.h>
#include <propsys.h>
#include <shlwapi.h>

#include "ComRef.h"
#include "com/Guids.h"

namespace vantrel::host {

ShellBitmap::~ShellBitmap() {
    if (bitmap != nullptr) DeleteObject(bitmap);
}

namespace {

CallResult initializeByStream(IUnknown* handler, const std::wstring& path) {
    ComRef<IStream> stream;
    // The stream opens the existing file for reading and keeps writers out while it is open; FALSE
    // means no file is created.
    HRESULT status = SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL,
                                            FALSE, nullptr, stream.put());
    if (FAILED(status)) return {status, L"SHCreateStreamOnFileEx"};
    ComRef<IInitializeWithStream> initializer;
    // The handler was created through IThumbnailProvider, so the initialiser interface is obtained
    // from that same object.
    status = handler->QueryInterface(iidInitializeWithStream, initializer.putVoid());
    if (FAILED(status)) return {status, L"QueryInterface(IInitializeWithStream)"};
    status = initializer->Initialize(stream.get(), STGM_READ);
    if (FAILED(status)) return {status, L"IInitializeWithStream::Initialize"};
    return {};
}

CallResult initializeByFile(IUnknown* handler, const std::wstring& path) {
    ComRef<IInitializeWithFile> initializer;
    HRESULT status = handler->QueryInterface(iidInitializeWithFile, initializer.putVoid());
    if (FAILED(status)) return {status, L"QueryInterface(IInitializeWithFile)"};
    status = initializer->Initialize(path.c_str(), STGM_READ);
    if (FAILED(status)) return {status, L"IInitializeWithFile::Initialize"};
    return {};
}

}  // namespace

CallResult renderThumbnail(const std::wstring& path, Handover handover, UINT size, ShellBitmap& thumbnail) {
    ComRef<IThumbnailProvider> provider;
    HRESULT status = CoCreateInstance(handlerClsid, nullptr, CLSCTX_INPROC_SERVER, iidThumbnailProvider,
                                      provider.putVoid());
    if (FAILED(status)) return {status, L"CoCreateInstance"};
    const CallResult initialized = handover == Handover::Stream ? initializeByStream(provider.get(), path)
                                                                : initializeByFile(provider.get(), path);
    if (FAILED(initialized.status)) return initialized;
    // The bitmap and alpha type go straight into thumbnail, whose destructor deletes the bitmap,
    // including when the caller later fails to save it.
    status = provider->GetThumbnail(size, &thumbnail.bitmap, &thumbnail.alpha);
    if (FAILED(status)) return {status, L"IThumbnailProvider::GetThumbnail"};
    return {};
}

}  // namespace vantrel::host
