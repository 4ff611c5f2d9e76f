// The handler's identity through its three interface pointers, its reference
// counting, and what its last Release gives back.
#include <gtest/gtest.h>

#include "com/Guids.h"
#include "tests/windows/support/DllUnderTest.h"
#include "tests/windows/support/PlatformCalls.h"
#include "tests/windows/support/Pictures.h"
#include "tests/windows/support/TestFiles.h"

namespace vantrel::test {
namespace {

// A non-null sentinel: finding nullptr afterwards shows the call wrote its out pointer.
void* const untouched = reinterpret_cast<void*>(std::uintptr_t{0xBAADF00D});

class Handler : public ::testing::Test {
protected:
    // Each test starts with nothing held in the module and must end the same way.
    void SetUp() override { ASSERT_EQ(moduleObjectCount(), 0); }
    void TearDown() override { EXPECT_EQ(dll().canUnloadNow(), S_OK) << "references left behind"; }
};

// Every pointer reaches every other (symmetric, transitive), itself
// (reflexive) and one identity, the first pointer.
TEST_F(Handler, EveryPointerReachesOneIdentity) {
    HandlerUnderTest h;
    // pointers[i] is the pointer expected for iids[i], and pointers[0] is the identity.
    IUnknown* const pointers[] = {h.initializer, h.provider, h.streamInitializer};
    const GUID* const iids[] = {&iidInitializeWithFile, &iidThumbnailProvider, &iidInitializeWithStream};
    for (IUnknown* from : pointers) {
        for (std::size_t i = 0; i < 3; ++i) {
            void* out = nullptr;
            ASSERT_EQ(from->QueryInterface(*iids[i], &out), S_OK);
            EXPECT_EQ(out, pointers[i]);
            void* identity = nullptr;
            ASSERT_EQ(static_cast<IUnknown*>(out)->QueryInterface(iidUnknown, &identity), S_OK);
            EXPECT_EQ(identity, pointers[0]);
            // The handler starts with three references, one per held pointer, and out and identity
            // add two more. The module count follows the same references.
            EXPECT_EQ(referenceCount(h.initializer), 5u);
            EXPECT_EQ(moduleObjectCount(), 5);
            // The two Releases bring the count back to three for the next pair.
            EXPECT_EQ(static_cast<IUnknown*>(identity)->Release(), 4u);
            EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 3u);
        }
    }
}

TEST_F(Handler, OtherInterfacesAreRefused) {
    HandlerUnderTest h;
    for (IUnknown* from : {static_cast<IUnknown*>(h.initializer), static_cast<IUnknown*>(h.provider),
                           static_cast<IUnknown*>(h.streamInitializer)}) {
        for (const GUID* iid : {&iidClassFactory, &handlerClsid}) {
            void* out = untouched;
            EXPECT_EQ(from->QueryInterface(*iid, &out), E_NOINTERFACE);
            EXPECT_EQ(out, nullptr);
        }
        // A null out pointer is refused with E_POINTER.
        EXPECT_EQ(from->QueryInterface(iidUnknown, nullptr), E_POINTER);
    }
    // The refusals added no reference, so only the three held pointers remain.
    EXPECT_EQ(referenceCount(h.provider), 3u);
    EXPECT_EQ(moduleObjectCount(), 3);
}

TEST_F(Handler, AddRefAndReleaseReturnTheNewCountOnEitherPointer) {
    IThumbnailProvider* provider = newThumbnailProvider();
    ASSERT_NE(provider, nullptr);
    IInitializeWithFile* initializer = nullptr;
    ASSERT_EQ(provider->QueryInterface(iidInitializeWithFile, reinterpret_cast<void**>(&initializer)), S_OK);
    // One count is shared by both pointers: 1 from creation and 2 after the query, so AddRef on
    // either pointer gives 3 and then 4.
    EXPECT_EQ(initializer->AddRef(), 3u);
    EXPECT_EQ(provider->AddRef(), 4u);
    EXPECT_EQ(moduleObjectCount(), 4);
    EXPECT_EQ(provider->Release(), 3u);
    EXPECT_EQ(initializer->Release(), 2u);
    EXPECT_EQ(initializer->Release(), 1u);
    // The module count follows each reference up and down.
    EXPECT_EQ(moduleObjectCount(), 1);
    EXPECT_EQ(provider->Release(), 0u);
}

TEST_F(Handler, LastReleaseUnmapsTheViewOnceAndFreesTheObject) {
    TempFile file(maskedPicture());
    WatchedPlatform platform;
    PlatformCalls& calls = platform.calls();
    IInitializeWithFile* initializer = newInitializeWithFile();
    ASSERT_NE(initializer, nullptr);
    // Initialize maps one view of the file.
    ASSERT_EQ(initializer->Initialize(file.path(), STGM_READ), S_OK);
    ASSERT_EQ(calls.views.size(), 1u);
    initializer->AddRef();
    EXPECT_EQ(initializer->Release(), 1u);
    // Dropping to one reference keeps the view mapped.
    EXPECT_TRUE(calls.unmappedViews.empty());
    EXPECT_EQ(initializer->Release(), 0u);
    // The last Release unmaps exactly the view that was mapped.
    EXPECT_EQ(calls.unmappedViews, calls.views);
    EXPECT_EQ(calls.blocksNotFreed(), 0u);
    EXPECT_TRUE(calls.handlesLeftOpen().empty());
}

TEST_F(Handler, ReleaseWithoutAPictureUnmapsNothing) {
    // Bytes that begin like an ILBM FORM but are not a picture Initialize accepts.
    TempFile notAPicture({'F', 'O', 'R', 'M', 0, 0, 0, 8, 'I', 'L', 'B', 'M', 'X', 'Y', 'Z', 'W'});
    WatchedPlatform platform;
    PlatformCalls& calls = platform.calls();
    {
        // Destroyed without Initialize, so there is no view to unmap.
        HandlerUnderTest neverInitialized;
    }
    EXPECT_TRUE(calls.unmappedViews.empty());
    {
        HandlerUnderTest failed;
        EXPECT_EQ(failed.initialize(notAPicture.path()), E_INVALIDARG);
        EXPECT_EQ(calls.unmappedViews.size(), 1u);  // Initialize gave its view back at once
    }
    // The failed handler's last Release does not unmap the view a second time.
    EXPECT_EQ(calls.unmappedViews.size(), 1u);
    EXPECT_FALSE(calls.anyViewUnmappedTwice());
    EXPECT_EQ(calls.blocksNotFreed(), 0u);
}

}  // namespace
}  // namespace vantrel::test
