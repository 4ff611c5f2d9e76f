/*
 * Loads Vantrel.dll once into the test process and calls its class factory and unload check
 * through the exported functions, without going through the registry. Factories, handlers and the
 * three-interface holder are all built on dll(). moduleObjectCount probes DllCanUnloadNow to
 * measure the module's outstanding objects and locks.
 */
#include "tests/windows/support/DllUnderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "com/Guids.h"

namespace vantrel::test {

std::wstring dllPath() {
    std::wstring path = VANTREL_DLL_PATH;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

const DllUnderTest& dll() {
    // The lambda runs once. A failed load returns with a null module, which the check below then
    // reports.
    static const DllUnderTest loaded = [] {
        DllUnderTest d{};
        d.module = LoadLibraryW(dllPath().c_str());
        if (d.module == nullptr) return d;
        d.getClassObject = reinterpret_cast<GetClassObjectFunction>(
            reinterpret_cast<void*>(GetProcAddress(d.module, "DllGetClassObject")));
        d.canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
            reinterpret_cast<void*>(GetProcAddress(d.module, "DllCanUnloadNow")));
        return d;
    }();
    // Every later call goes through these pointers, so any missing piece aborts the whole process.
    if (loaded.module == nullptr || loaded.getClassObject == nullptr || loaded.canUnloadNow == nullptr) {
        ADD_FAILURE() << "cannot load " << dllPath() << " with both exports";
        std::abort();
    }
    return loaded;
}

IClassFactory* newFactory() {
    void* factory = nullptr;
    const HRESULT hr = dll().getClassObject(handlerClsid, iidClassFactory, &factory);
    EXPECT_EQ(hr, S_OK);
    return static_cast<IClassFactory*>(factory);
}

namespace {

void* newHandler(const GUID& iid) {
    IClassFactory* factory = newFactory();
    if (factory == nullptr) return nullptr;
    void* handler = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, iid, &handler), S_OK);
    // CreateInstance hands back its own reference, so dropping the factory's reference leaves the
    // handler alive.
    factory->Release();
    return handler;
}

}  // namespace

IInitializeWithFile* newInitializeWithFile() {
    return static_cast<IInitializeWithFile*>(newHandler(iidInitializeWithFile));
}

IThumbnailProvider* newThumbnailProvider() {
    return static_cast<IThumbnailProvider*>(newHandler(iidThumbnailProvider));
}

HandlerUnderTest::HandlerUnderTest() : initializer(newInitializeWithFile()) {
    if (initializer != nullptr) {
        EXPECT_EQ(initializer->QueryInterface(iidThumbnailProvider, reinterpret_cast<void**>(&provider)), S_OK);
        EXPECT_EQ(initializer->QueryInterface(iidInitializeWithStream, reinterpret_cast<void**>(&streamInitializer)),
                  S_OK);
    }
    // initialize() dereferences both pointers without checking them, so a partial handler aborts
    // here.
    if (provider == nullptr || streamInitializer == nullptr) {
        ADD_FAILURE() << "no handler to test";
        std::abort();
    }
}

HandlerUnderTest::~HandlerUnderTest() {
    if (streamInitializer != nullptr) streamInitializer->Release();
    if (provider != nullptr) provider->Release();
    if (initializer != nullptr) initializer->Release();
}

int moduleObjectCount() {
    IClassFactory* factory = newFactory();
    // -1 means that no factory could be made.
    if (factory == nullptr) return -1;
    int locksTaken = 0;
    // Each LockServer(FALSE) removes one count until the module says it can unload. The cap of
    // 100000 stops a module that never reaches zero. Example: one other object plus this factory
    // reads zero after two counts are removed, so 1 is returned.
    while (dll().canUnloadNow() != S_OK && locksTaken < 100000) {
        factory->LockServer(FALSE);
        ++locksTaken;
    }
    // All the removed counts are given back, so the module's count ends as it began.
    for (int i = 0; i < locksTaken; ++i) factory->LockServer(TRUE);
    factory->Release();
    return locksTaken - 1;  // the measuring factory's own reference
}

}  // namespace vantrel::test
