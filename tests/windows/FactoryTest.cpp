// The class object export, the class factory, and the module count that
// decides unloading, watched through DllCanUnloadNow.
#include <gtest/gtest.h>

#include "com/Guids.h"
#include "tests/windows/support/DllUnderTest.h"
#include "tests/windows/support/PlatformCalls.h"

namespace vantrel::test {
namespace {

// A GUID the module does not serve, used both as an unknown class and as an unknown interface.
constexpr GUID otherClsid = {0xED61F10D, 0x555F, 0x4513, {0x84, 0x99, 0x57, 0xB9, 0x01, 0xD9, 0x89, 0x86}};
// A non-null sentinel: finding nullptr afterwards shows the call wrote its out pointer.
void* const untouched = reinterpret_cast<void*>(std::uintptr_t{0xBAADF00D});

class Factory : public ::testing::Test {
protected:
    // Each test starts with no references or locks held in the module.
    void SetUp() override { ASSERT_EQ(moduleObjectCount(), 0); }
    // Each test must give back everything it took, so that the module may unload afterwards.
    void TearDown() override { EXPECT_EQ(dll().canUnloadNow(), S_OK) << "references left behind"; }
};

TEST_F(Factory, ClassObjectFailuresWriteNullAndLeaveTheCount) {
    struct Case {
        const GUID* clsid;
        const GUID* iid;
        HRESULT expected;
    };
    // An unknown class gets CLASS_E_CLASSNOTAVAILABLE, even the IUnknown identifier used as a
    // class. The handler's class asked for any interface other than the factory's gets
    // E_NOINTERFACE.
    const Case cases[] = {
        {&otherClsid, &iidClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {&iidUnknown, &iidUnknown, CLASS_E_CLASSNOTAVAILABLE},
        {&handlerClsid, &iidThumbnailProvider, E_NOINTERFACE},
        {&handlerClsid, &iidInitializeWithFile, E_NOINTERFACE},
        {&handlerClsid, &otherClsid, E_NOINTERFACE},
    };
    WatchedPlatform platform;
    for (const Case& c : cases) {
        void* out = untouched;
        EXPECT_EQ(dll().getClassObject(*c.clsid, *c.iid, &out), c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(dll().canUnloadNow(), S_OK);
    }
    // Refused requests leave no heap block behind.
    EXPECT_EQ(platform.calls().blocksNotFreed(), 0u);
}

TEST_F(Factory, FactoryAllocationFailure) {
    WatchedPlatform platform;
    // The factory's allocation fails, so the call reports E_OUTOFMEMORY and nothing is counted.
    platform.calls().failHeapAlloc = true;
    void* out = untouched;
    EXPECT_EQ(dll().getClassObject(handlerClsid, iidClassFactory, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(dll().canUnloadNow(), S_OK);
}

TEST_F(Factory, NullOutPointersAreRefused) {
    EXPECT_EQ(dll().getClassObject(handlerClsid, iidClassFactory, nullptr), E_POINTER);
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->QueryInterface(iidClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(factory->CreateInstance(nullptr, iidThumbnailProvider, nullptr), E_POINTER);
    // The refused calls took nothing; only the factory itself is counted.
    EXPECT_EQ(moduleObjectCount(), 1);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(Factory, ClassObjectIsANewFactoryWithOneReference) {
    void* first = nullptr;
    void* second = nullptr;
    // Each call makes a new factory, and the module count rises by one per factory.
    ASSERT_EQ(dll().getClassObject(handlerClsid, iidClassFactory, &first), S_OK);
    EXPECT_EQ(moduleObjectCount(), 1);
    ASSERT_EQ(dll().getClassObject(handlerClsid, iidUnknown, &second), S_OK);
    EXPECT_EQ(moduleObjectCount(), 2);
    EXPECT_NE(first, second);
    auto* a = static_cast<IClassFactory*>(first);
    auto* b = static_cast<IUnknown*>(second);
    EXPECT_EQ(referenceCount(a), 1u);
    EXPECT_EQ(referenceCount(b), 1u);

    // Asked for IUnknown, it is the same kind of object: a class factory.
    void* asFactory = nullptr;
    // The second factory was asked for IUnknown, yet it answers for IClassFactory with the same
    // pointer. The Release back to 1 shows the query added one reference.
    ASSERT_EQ(b->QueryInterface(iidClassFactory, &asFactory), S_OK);
    EXPECT_EQ(asFactory, second);
    EXPECT_EQ(static_cast<IClassFactory*>(asFactory)->Release(), 1u);

    EXPECT_EQ(a->Release(), 0u);
    // Releasing one factory drops the count by one, while the other factory still holds the
    // module.
    EXPECT_EQ(moduleObjectCount(), 1);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(Factory, QueryInterface) {
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    // A query for either interface returns the factory's own pointer. It adds one to both the
    // reference count and the module count, which the Release then undoes.
    for (const GUID* iid : {&iidUnknown, &iidClassFactory}) {
        void* out = nullptr;
        ASSERT_EQ(factory->QueryInterface(*iid, &out), S_OK);
        EXPECT_EQ(out, factory);
        EXPECT_EQ(referenceCount(factory), 2u);
        EXPECT_EQ(moduleObjectCount(), 2);
        EXPECT_EQ(factory->Release(), 1u);
    }
    // Refused queries write null and change neither count; the class identifier is not accepted as
    // an interface.
    for (const GUID* iid : {&iidInitializeWithFile, &iidThumbnailProvider, &handlerClsid}) {
        void* out = untouched;
        EXPECT_EQ(factory->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(referenceCount(factory), 1u);
        EXPECT_EQ(moduleObjectCount(), 1);
    }
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(Factory, CreateInstanceFailuresWriteNullAndLeaveTheCount) {
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    void* out = untouched;
    // A non-null outer object asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(factory, iidThumbnailProvider, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    for (const GUID* iid : {&iidClassFactory, &handlerClsid}) {
        out = untouched;
        // A handler offers neither the factory interface nor the class identifier.
        EXPECT_EQ(factory->CreateInstance(nullptr, *iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    {
        WatchedPlatform platform;
        platform.calls().failHeapAlloc = true;
        out = untouched;
        // The handler's allocation fails, so nothing is created.
        EXPECT_EQ(factory->CreateInstance(nullptr, iidInitializeWithFile, &out), E_OUTOFMEMORY);
        EXPECT_EQ(out, nullptr);
    }
    // All these failures together leave only the factory's own reference.
    EXPECT_EQ(moduleObjectCount(), 1);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(Factory, CreateInstanceHandsOutTheAskedInterfaceWithOneReference) {
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, iidInitializeWithFile, &first), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, iidThumbnailProvider, &second), S_OK);
    // One count for the factory and one for each handler.
    EXPECT_EQ(moduleObjectCount(), 3);
    auto* initialize = static_cast<IInitializeWithFile*>(first);
    auto* provider = static_cast<IThumbnailProvider*>(second);
    EXPECT_EQ(referenceCount(initialize), 1u);
    EXPECT_EQ(referenceCount(provider), 1u);

    // The first is each object's primary pointer, the second its second one.
    void* primary = nullptr;
    ASSERT_EQ(provider->QueryInterface(iidUnknown, &primary), S_OK);
    // The provider interface sits one pointer after the primary one, so its address is the primary
    // address plus sizeof(void*).
    EXPECT_EQ(static_cast<char*>(second), static_cast<char*>(primary) + sizeof(void*));
    static_cast<IUnknown*>(primary)->Release();
    void* identity = nullptr;
    ASSERT_EQ(initialize->QueryInterface(iidUnknown, &identity), S_OK);
    // The file initializer is the primary pointer itself.
    EXPECT_EQ(identity, first);
    static_cast<IUnknown*>(identity)->Release();

    // Handlers do not hold their factory: each keeps the module on its own.
    EXPECT_EQ(factory->Release(), 0u);
    // Two remain, one per handler.
    EXPECT_EQ(moduleObjectCount(), 2);
    EXPECT_EQ(initialize->Release(), 0u);
    EXPECT_EQ(provider->Release(), 0u);
}

// COM asks for IUnknown when it makes the object for another apartment or
// process; the stream initialiser is the handler's third pointer.
TEST_F(Factory, CreateInstanceGivesTheIdentityForIUnknownAndTheStreamInitializer) {
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    void* identity = untouched;
    void* streamInitializer = untouched;
    ASSERT_EQ(factory->CreateInstance(nullptr, iidUnknown, &identity), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, iidInitializeWithStream, &streamInitializer), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    // The factory is gone, but both handlers are still counted.
    EXPECT_EQ(moduleObjectCount(), 2);

    auto* unknown = static_cast<IUnknown*>(identity);
    EXPECT_EQ(referenceCount(unknown), 1u);
    void* initialize = nullptr;
    // Querying the IUnknown pointer for the file initializer returns that same pointer, which now
    // holds two references.
    ASSERT_EQ(unknown->QueryInterface(iidInitializeWithFile, &initialize), S_OK);
    EXPECT_EQ(initialize, identity);
    // The initializer's reference keeps this handler alive.
    EXPECT_EQ(unknown->Release(), 1u);

    auto* stream = static_cast<IInitializeWithStream*>(streamInitializer);
    EXPECT_EQ(referenceCount(stream), 1u);
    void* primary = nullptr;
    ASSERT_EQ(stream->QueryInterface(iidUnknown, &primary), S_OK);
    // Two pointers after the primary one gives the third interface pointer.
    EXPECT_EQ(static_cast<char*>(streamInitializer), static_cast<char*>(primary) + 2 * sizeof(void*));
    EXPECT_EQ(static_cast<IUnknown*>(primary)->Release(), 1u);

    EXPECT_EQ(static_cast<IUnknown*>(initialize)->Release(), 0u);
    EXPECT_EQ(stream->Release(), 0u);
}

TEST_F(Factory, ModuleStaysWhileAnythingIsHeld) {
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    void* out = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, iidInitializeWithFile, &out), S_OK);
    auto* handler = static_cast<IInitializeWithFile*>(out);
    IThumbnailProvider* provider = nullptr;
    ASSERT_EQ(handler->QueryInterface(iidThumbnailProvider, reinterpret_cast<void**>(&provider)), S_OK);
    factory->AddRef();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    // The count is five: the factory, the handler, the provider reference, the extra factory
    // reference, and one net lock from two locks and one unlock. Locks count like references.
    EXPECT_EQ(moduleObjectCount(), 5);

    // Give everything back in an order unlike the one it was taken in.
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(handler->Release(), 1u);
    EXPECT_EQ(dll().canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(dll().canUnloadNow(), S_FALSE);  // the lock outlives the factory
    // Any factory can drop the remaining lock, even one that did not take it.
    IClassFactory* unlocker = newFactory();
    ASSERT_NE(unlocker, nullptr);
    unlocker->LockServer(FALSE);
    EXPECT_EQ(unlocker->Release(), 0u);
    // The provider still holds the handler, so unloading stays refused until its Release.
    EXPECT_EQ(dll().canUnloadNow(), S_FALSE);
    EXPECT_EQ(provider->Release(), 0u);
}

TEST_F(Factory, ObjectsLiveInPlainProcessHeapBlocks) {
    WatchedPlatform platform;
    IClassFactory* factory = newFactory();
    ASSERT_NE(factory, nullptr);
    void* handler = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, iidThumbnailProvider, &handler), S_OK);
    // One heap block for the factory and one for the handler.
    EXPECT_EQ(platform.calls().allocations.size(), 2u);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(static_cast<IUnknown*>(handler)->Release(), 0u);
    EXPECT_EQ(platform.calls().blocksNotFreed(), 0u);
    // Each block is freed once, so there are as many frees as allocations.
    EXPECT_EQ(platform.calls().frees.size(), 2u);
    EXPECT_TRUE(platform.calls().allHeapCallsPlain());
}

}  // namespace
}  // namespace vantrel::test
