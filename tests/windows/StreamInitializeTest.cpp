// Loading a picture from a stream, as the Shell hands it to an isolated
// handler: every kind of stream gives the picture the file gives, failures
// give back everything, and either initialiser shuts out both once it has
// succeeded.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <cstring>

#include "com/Guids.h"
#include "tests/windows/support/DllUnderTest.h"
#include "tests/windows/support/PlatformCalls.h"
#include "tests/windows/support/Pictures.h"
#include "tests/windows/support/TestFiles.h"
#include "tests/windows/support/TestStream.h"

namespace vantrel::test {
namespace {

constexpr HRESULT alreadyInitialized = HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
constexpr HRESULT tooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
// cap is 256 shifted left by 20 bits, 268,435,456 bytes (256 MiB): the longest stream the tests
// below expect the handler to take.
constexpr std::uint64_t cap = std::uint64_t{256} << 20;

// Asks for a thumbnail of at most 256 pixels a side and reads its words. Any result other than
// S_OK gives an empty vector. The bitmap GetThumbnail hands back belongs to the caller, so it is
// deleted here once read.
std::vector<std::uint32_t> renderedPixels(HandlerUnderTest& h) {
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    if (h.provider->GetThumbnail(256, &bitmap, &alpha) != S_OK) return {};
    std::vector<std::uint32_t> pixels = readBitmap(bitmap).pixels;
    DeleteObject(bitmap);
    return pixels;
}

// 160 x 120 of 32-bit colour, stored plainly: over 64 KiB, so a stream that
// gives no size makes the block grow.
Bytes largePicture() {
    std::vector<std::uint32_t> argb(160 * 120);
    // Each word is its index times 0x01030507 with the top bit set, so the index spreads over all
    // four bytes: index 2 gives 0x82060A0E. The 19,200 words make 76,800 bytes of pixels.
    for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<std::uint32_t>(i * 0x01030507u) | 0x80000000u;
    return trueColourPicture(argb, 160, 120);
}

std::vector<Bytes> pictures() {
    return {maskedPicture(), redTopRowPicture(), paletteStripPicture({0x123456, 0xABCDEF}), largePicture()};
}

// Copies the bytes into movable global memory and wraps that memory in a stream that frees it on
// the last Release. If no stream can be made, the memory is freed here and null is returned.
IStream* memoryStream(const Bytes& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (memory == nullptr) return nullptr;
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) GlobalFree(memory);
    return stream;
}

IStream* fileStream(const TempFile& file) {
    IStream* stream = nullptr;
    // FALSE means the file is not created. The result code is ignored: a failure leaves the stream
    // null, which the caller asserts against.
    SHCreateStreamOnFileEx(file.path(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                           &stream);
    return stream;
}

// Each test starts with no module objects alive. It ends by checking that the DLL can unload and
// that every heap block was freed. calls_ is declared after platform_, so it is bound only once
// platform_ exists.
class StreamInitialize : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(moduleObjectCount(), 0); }
    void TearDown() override {
        EXPECT_EQ(dll().canUnloadNow(), S_OK) << "references left behind";
        EXPECT_EQ(calls_.blocksNotFreed(), 0u) << "a heap block outlived its handler";
        EXPECT_TRUE(calls_.allHeapCallsPlain());
    }

    // Initialises a new handler from the stream and expects what the file gives.
    void expectLikeTheFile(IStream* stream, const Bytes& picture) {
        // h lives only for this call, so when the call returns the handler is gone. The caller's
        // checks on the stream's references then see whatever the handler left behind.
        HandlerUnderTest h;
        ASSERT_EQ(h.initialize(stream), S_OK);
        EXPECT_EQ(renderedPixels(h), expectedThumbnail(picture));
    }

    WatchedPlatform platform_;
    PlatformCalls& calls_ = platform_.calls();
};

TEST_F(StreamInitialize, SystemStreamsGiveWhatTheFileGives) {
    for (const Bytes& picture : pictures()) {
        TempFile file(picture);
        for (IStream* stream : {memoryStream(picture), fileStream(file)}) {
            ASSERT_NE(stream, nullptr);
            expectLikeTheFile(stream, picture);
            // Release returns the new count. Zero means the test held the only reference, so the
            // handler released every reference it took.
            EXPECT_EQ(stream->Release(), 0u) << "the handler kept the stream";
        }
    }
}

TEST_F(StreamInitialize, ShortReadsAndMissingOrWrongSizesGiveWhatTheFileGives) {
    using Size = StreamBehaviour::Size;
    // The sizes are true, missing, half and double, so the handler can rely only on what the reads
    // return.
    const StreamBehaviour behaviours[] = {
        {Size::True, 0, {}},           {Size::None, 0, {1}},      {Size::None, 0, randomReadSizes(1)},
        {Size::Half, 0, randomReadSizes(2)}, {Size::Double, 0, randomReadSizes(3)}, {Size::True, 0, {1, 7, 4096}},
    };
    for (const Bytes& picture : pictures()) {
        for (const StreamBehaviour& behaviour : behaviours) {
            TestStream stream(picture, behaviour);
            expectLikeTheFile(&stream, picture);
            // Every byte of the picture was read and no more, even when the stream reports half or
            // double the size.
            EXPECT_EQ(stream.bytesGiven(), picture.size());
            // The stream lives on the stack and dies at the end of this iteration, so the handler
            // must already have let it go.
            EXPECT_EQ(stream.referencesHeld(), 0u);
        }
    }
}

TEST_F(StreamInitialize, StreamsThatAreNotPicturesAreInvalidAndHoldNothing) {
    Bytes parserRejects = maskedPicture();
    parserRejects[20 + 8] = 9;  // "BMHD" plane count 9
    Bytes notForm = maskedPicture();
    notForm[0] = 'R';
    const Bytes thirteen(parserRejects.begin(), parserRejects.begin() + 13);
    const Bytes cases[] = {{}, thirteen, notForm, parserRejects};
    // One handler takes all four bad cases and then the null stream. Each refusal must leave it as
    // new, which the good picture at the end shows.
    HandlerUnderTest h;
    for (const Bytes& bytes : cases) {
        TestStream stream(bytes, {});
        EXPECT_EQ(h.initialize(&stream), E_INVALIDARG);
        EXPECT_EQ(calls_.allocations.size(), calls_.frees.size() + 1) << "only the handler itself is held";
    }
    EXPECT_EQ(h.initialize(static_cast<IStream*>(nullptr)), E_INVALIDARG);
    // Nothing kept: the handler takes a picture afterwards.
    const Bytes picture = maskedPicture();
    TestStream good(picture, {});
    ASSERT_EQ(h.initialize(&good), S_OK);
    EXPECT_EQ(renderedPixels(h), expectedThumbnail(picture));
}

TEST_F(StreamInitialize, ReadErrorsAreReturnedAndHoldNothing) {
    const Bytes picture = largePicture();
    HandlerUnderTest h;
    const std::pair<std::uint64_t, HRESULT> failures[] = {
        {0, STG_E_READFAULT}, {1, E_FAIL}, {65536, STG_E_ACCESSDENIED}, {picture.size() - 1, E_PENDING}};
    // Each stream gives no size and fails after a set count: at once, after one byte, after 65,536
    // bytes, and one byte before the end. The handler must return the stream's own code, even
    // E_PENDING, and free every block it took for the read.
    for (const auto& [after, failure] : failures) {
        StreamBehaviour behaviour;
        behaviour.size = StreamBehaviour::Size::None;
        behaviour.readSizes = randomReadSizes(static_cast<unsigned>(after));
        behaviour.failAfter = after;
        behaviour.failure = failure;
        TestStream stream(picture, behaviour);
        EXPECT_EQ(h.initialize(&stream), failure) << after;
        EXPECT_EQ(calls_.allocations.size(), calls_.frees.size() + 1);
    }
    TestStream good(picture, {});
    ASSERT_EQ(h.initialize(&good), S_OK);
    EXPECT_EQ(renderedPixels(h), expectedThumbnail(picture));
}

// On a 5-byte read the stream reports more bytes than it put in the buffer. The handler refuses
// with E_UNEXPECTED rather than use bytes it never got.
TEST_F(StreamInitialize, AStreamThatCountsMoreThanItGaveIsRefused) {
    StreamBehaviour behaviour;
    behaviour.readSizes = {5};
    behaviour.overstate = true;
    TestStream stream(maskedPicture(), behaviour);
    HandlerUnderTest h;
    EXPECT_EQ(h.initialize(&stream), E_UNEXPECTED);
}

TEST_F(StreamInitialize, OutOfMemoryForTheBlockHoldsNothing) {
    const Bytes picture = largePicture();
    HandlerUnderTest h;
    // Heap allocations from this size up are refused. h already exists, so only the picture's
    // block is refused; with a sized stream that block is far over 4096 bytes.
    calls_.failHeapAllocFrom = 4096;  // the picture's block, not a handler
    TestStream sized(picture, {});
    EXPECT_EQ(h.initialize(&sized), E_OUTOFMEMORY);
    calls_.failHeapAllocFrom = 65537;  // the first block, but not its growth
    StreamBehaviour unsized;
    unsized.size = StreamBehaviour::Size::None;
    // With no size, the first block fits under 65,537 bytes, so only growing it for the picture's
    // 76,800-plus bytes fails.
    TestStream growing(picture, unsized);
    EXPECT_EQ(h.initialize(&growing), E_OUTOFMEMORY);
    EXPECT_EQ(calls_.allocations.size(), calls_.frees.size() + 1);
    // Puts the threshold at the largest SIZE_T, so no later allocation in this test is refused.
    calls_.failHeapAllocFrom = ~SIZE_T{0};
}

TEST_F(StreamInitialize, StreamsThatSayTheyAreOverTheCapAreNeverRead) {
    // The claims are just over the cap, 2^40, and the largest 64-bit value. The handler must
    // refuse on the claim alone, before any read and before any block.
    for (std::uint64_t claimed : {cap + 1, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        StreamBehaviour behaviour;
        behaviour.claimedSize = claimed;
        TestStream stream(maskedPicture(), behaviour);
        HandlerUnderTest h;
        const std::size_t allocations = calls_.allocations.size();
        EXPECT_EQ(h.initialize(&stream), tooLarge);
        EXPECT_EQ(stream.reads(), 0u);
        EXPECT_EQ(calls_.allocations.size(), allocations) << "a block was allocated";
    }
}

// A stream that gives no size, or too small a one, is read up to the cap:
// a picture of exactly the cap is taken, one byte more is refused.
TEST_F(StreamInitialize, StreamsLongerThanTheCapAreRefused) {
    const Bytes picture = maskedPicture();
    for (StreamBehaviour::Size size : {StreamBehaviour::Size::None, StreamBehaviour::Size::Half}) {
        StreamBehaviour behaviour;
        behaviour.size = size;
        behaviour.length = cap;
        {
            // This sits in its own block so the cap-length stream is destroyed before the next one
            // is made.
            TestStream atTheCap(picture, behaviour);
            expectLikeTheFile(&atTheCap, picture);
        }
        // One byte over: the handler has to read cap + 1 bytes, because that first byte past the
        // cap is what shows the stream is too long.
        behaviour.length = cap + 1;
        TestStream overTheCap(picture, behaviour);
        HandlerUnderTest h;
        EXPECT_EQ(h.initialize(&overTheCap), tooLarge);
        EXPECT_EQ(overTheCap.bytesGiven(), cap + 1) << "read no further than needed to know";
    }
}

// The order is stream then file, then file then stream. After the first success neither
// initialiser is taken, the refused stream is never read, and the thumbnail stays the first
// picture's. The two pictures differ, so the render shows which one was kept.
TEST_F(StreamInitialize, EitherInitializerShutsOutBothOnceItHasSucceeded) {
    const Bytes first = redTopRowPicture();
    const Bytes second = maskedPicture();
    TempFile firstFile(first);
    TempFile secondFile(second);
    {
        HandlerUnderTest h;
        TestStream stream(first, {});
        TestStream another(second, {});
        ASSERT_EQ(h.initialize(&stream), S_OK);
        EXPECT_EQ(h.initialize(&another), alreadyInitialized);
        EXPECT_EQ(h.initialize(secondFile.path()), alreadyInitialized);
        EXPECT_EQ(another.reads(), 0u);
        EXPECT_EQ(renderedPixels(h), expectedThumbnail(first));
    }
    {
        HandlerUnderTest h;
        TestStream stream(second, {});
        ASSERT_EQ(h.initialize(firstFile.path()), S_OK);
        EXPECT_EQ(h.initialize(&stream), alreadyInitialized);
        EXPECT_EQ(stream.reads(), 0u);
        EXPECT_EQ(renderedPixels(h), expectedThumbnail(first));
    }
    // Once both handlers are destroyed, no view of either file may remain mapped.
    EXPECT_TRUE(calls_.viewsLeftMapped().empty());
}

}  // namespace
}  // namespace vantrel::test
