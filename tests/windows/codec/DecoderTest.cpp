// The WIC decoder through VantrelCodec.dll's own exports: the pixels of every
// generated picture and of the corpus, rectangles at any stride, and the
// codes WIC documents for every way of asking wrongly.
#include <gtest/gtest.h>

#include <string>

#include "com/Guids.h"
#include "testkit/AspectPictures.h"
#include "testkit/CorpusPresence.h"
#include "testkit/DamageCases.h"  // folderSubjects
#include "testkit/TestPictures.h"
#include "tests/windows/codec/CodecCalls.h"
#include "tests/windows/support/Pictures.h"

namespace vantrel::test {
namespace {

// Every buffer is filled with this byte, so any byte the decoder writes where it should not shows
// up as different.
constexpr BYTE kUntouched = 0xCD;

// A decoder holding one picture, released with everything it gave out.
class DecoderUnderTest {
public:
    // The stream is released right after Initialize, so the decoder must keep its own hold on the
    // data. The frame is asked for only if Initialize succeeded; otherwise frame_ stays null.
    explicit DecoderUnderTest(const Bytes& bytes) : decoder_(newDecoder()) {
        IStream* stream = memoryStream(bytes);
        initialized_ = decoder_->Initialize(stream, WICDecodeMetadataCacheOnDemand);
        stream->Release();
        if (SUCCEEDED(initialized_)) decoder_->GetFrame(0, &frame_);
    }
    ~DecoderUnderTest() {
        if (frame_ != nullptr) frame_->Release();
        decoder_->Release();
    }
    // Copying is deleted because two copies would release the same pointers twice.
    DecoderUnderTest(const DecoderUnderTest&) = delete;
    DecoderUnderTest& operator=(const DecoderUnderTest&) = delete;

    HRESULT initialized() const { return initialized_; }
    IWICBitmapDecoder* decoder() const { return decoder_; }
    IWICBitmapFrameDecode* frame() const { return frame_; }

private:
    IWICBitmapDecoder* decoder_;
    IWICBitmapFrameDecode* frame_ = nullptr;
    HRESULT initialized_ = E_FAIL;
};

// The whole frame equals the library's straight-alpha pixels, or both refuse.
void expectLibraryPixels(const std::string& name, const Bytes& bytes) {
    SCOPED_TRACE(name);
    const LibraryPicture expected = libraryPicture(bytes);
    DecoderUnderTest subject(bytes);
    // Empty library pixels, whether the library rejects the bytes or the picture has no pixel,
    // mean the decoder must refuse with WIC's unknown-format code.
    if (expected.pixels.empty()) {
        EXPECT_EQ(subject.initialized(), WINCODEC_ERR_UNKNOWNIMAGEFORMAT);
        return;
    }
    ASSERT_EQ(subject.initialized(), S_OK);
    const FramePixels got = readSource(subject.frame());
    EXPECT_EQ(got.status, S_OK);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_TRUE(got.pixels == expected.pixels);
}

TEST(CodecDecoder, EveryGeneratedPictureAndTheCorpusGiveTheLibrarysPixels) {
    for (const TestPicture& picture : testPictures()) expectLibraryPixels(picture.name, picture.bytes);
    expectLibraryPixels("palette strip", paletteStripPicture({0xFF0000, 0x00FF00, 0x0000FF}));
    expectLibraryPixels("empty colour map", paletteStripPicture({}));
    VANTREL_SKIP_WITHOUT_CORPUS();
    // The corpus path is wide, and the narrow string is built from it one character at a time.
    for (const Subject& subject : folderSubjects(std::string(VANTREL_CORPUS_DIR, VANTREL_CORPUS_DIR +
                                                                           wcslen(VANTREL_CORPUS_DIR)))) {
        expectLibraryPixels(subject.name, subject.bytes);
    }
}

// A rectangle copied at a stride wider than it: its rows where they belong,
// every byte between and after them as it was.
void expectRectangle(IWICBitmapSource* frame, const LibraryPicture& picture, WICRect rect) {
    SCOPED_TRACE("rectangle " + std::to_string(rect.X) + "," + std::to_string(rect.Y) + " " +
                 std::to_string(rect.Width) + "x" + std::to_string(rect.Height));
    // Each row has twelve spare bytes, and sixteen more sit past the last row. The size passed is
    // the exact minimum, with no padding after the last row. For a 5 x 3 rectangle: stride 32,
    // buffer 112 bytes, size 84.
    const UINT stride = static_cast<UINT>(rect.Width) * 4 + 12;
    std::vector<BYTE> buffer(stride * static_cast<UINT>(rect.Height) + 16, kUntouched);
    const UINT size = stride * static_cast<UINT>(rect.Height - 1) + static_cast<UINT>(rect.Width) * 4;
    ASSERT_EQ(frame->CopyPixels(&rect, stride, size, buffer.data()), S_OK);
    // Each byte is placed by its row and pixel. Inside the rectangle it must be byte at % 4 of the
    // library's word, low byte first, as a little-endian word lies in memory. Every other byte
    // must still be kUntouched. With width 5, that means bytes 20 to 31 of each row and every byte
    // from 96 on.
    for (std::size_t at = 0; at < buffer.size(); ++at) {
        const std::size_t row = at / stride;
        const std::size_t column = (at % stride) / 4;
        if (row < static_cast<std::size_t>(rect.Height) && column < static_cast<std::size_t>(rect.Width)) {
            const std::size_t y = static_cast<std::size_t>(rect.Y) + row;
            const std::uint32_t word = picture.pixels[y * picture.width + static_cast<std::size_t>(rect.X) + column];
            ASSERT_EQ(buffer[at], static_cast<BYTE>(word >> (8 * (at % 4)))) << "byte " << at;
        } else {
            ASSERT_EQ(buffer[at], kUntouched) << "padding byte " << at;
        }
    }
}

TEST(CodecDecoder, RectanglesLandAtTheCallersStrideAndLeaveThePaddingAlone) {
    const Bytes bytes = buildPicture(Recipe{});  // 19 x 7, 4 planes
    const LibraryPicture picture = libraryPicture(bytes);
    DecoderUnderTest subject(bytes);
    ASSERT_EQ(subject.initialized(), S_OK);
    const INT w = 19;
    const INT h = 7;
    // The rectangles are the four 5 x 3 corners, one inner pixel, a full row, a full column and
    // the whole frame. Each gets a fresh buffer.
    for (const WICRect rect : {WICRect{0, 0, 5, 3}, WICRect{w - 5, 0, 5, 3}, WICRect{0, h - 3, 5, 3},
                               WICRect{w - 5, h - 3, 5, 3}, WICRect{7, 4, 1, 1}, WICRect{0, 2, w, 1},
                               WICRect{11, 0, 1, h}, WICRect{0, 0, w, h}}) {
        expectRectangle(subject.frame(), picture, rect);
    }
}

TEST(CodecDecoder, BadArgumentsGetWicsCodesAndNothingIsWritten) {
    DecoderUnderTest subject(buildPicture(Recipe{}));
    ASSERT_EQ(subject.initialized(), S_OK);
    IWICBitmapFrameDecode* frame = subject.frame();
    // A full frame needs 532 bytes: 19 pixels of 4 bytes at stride 76, for 7 rows. The buffer has
    // 8 bytes more and every case shares it, so a write by any refused call shows in the final
    // check.
    std::vector<BYTE> buffer(19 * 4 * 7 + 8, kUntouched);
    const UINT size = 19 * 4 * 7;
    struct Case {
        const char* what;
        WICRect rect;
        UINT stride;
        UINT size;
        HRESULT expected;
    };
    // The cases are X + Width past 19, Y + Height past 7, a negative width, and a sum that
    // overflows INT (0x7FFFFFF0 + 0x20). Then come a stride under 19 x 4 and two buffers one byte
    // short. The last of these is a one-pixel column at stride 80, which needs 80 x 6 + 4 = 484
    // bytes but gets 483.
    for (const Case& c : {Case{"left of the picture", {-1, 0, 2, 2}, 76, size, E_INVALIDARG},
                          Case{"past the right edge", {18, 0, 2, 1}, 76, size, E_INVALIDARG},
                          Case{"past the bottom", {0, 6, 1, 2}, 76, size, E_INVALIDARG},
                          Case{"negative width", {3, 3, -1, 1}, 76, size, E_INVALIDARG},
                          Case{"sums past INT", {0x7FFFFFF0, 0, 0x20, 1}, 76, size, E_INVALIDARG},
                          Case{"short stride", {0, 0, 19, 7}, 75, size, E_INVALIDARG},
                          Case{"short buffer", {0, 0, 19, 7}, 76, size - 1, WINCODEC_ERR_INSUFFICIENTBUFFER},
                          Case{"wide stride, short buffer", {0, 0, 1, 7}, 80, 80 * 6 + 3,
                               WINCODEC_ERR_INSUFFICIENTBUFFER}}) {
        EXPECT_EQ(frame->CopyPixels(&c.rect, c.stride, c.size, buffer.data()), c.expected) << c.what;
    }
    EXPECT_EQ(frame->CopyPixels(nullptr, 76, size, nullptr), E_INVALIDARG);
    EXPECT_EQ(buffer, std::vector<BYTE>(buffer.size(), kUntouched));

    EXPECT_EQ(frame->GetSize(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(frame->GetPixelFormat(nullptr), E_INVALIDARG);
    // Set to a non-null value first, so the check below shows that GetFrame wrote null when it
    // failed.
    IWICBitmapFrameDecode* second = reinterpret_cast<IWICBitmapFrameDecode*>(1);
    EXPECT_EQ(subject.decoder()->GetFrame(1, &second), WINCODEC_ERR_FRAMEMISSING);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(subject.decoder()->GetFrame(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(subject.decoder()->GetFrameCount(nullptr), E_INVALIDARG);
}

// The stored pixels, their shape on the screen they were made for told as
// the resolution: 48 x 96 dots per inch for a pixel twice as wide as tall.
TEST(CodecDecoder, TheResolutionTellsThePixelAspect) {
    // Whatever the aspect, the size stays the stored 6 x 4. Only the resolution changes, as 96
    // divided by each share: across 2 gives 48.
    for (const AspectPicture& p : aspectPictures()) {
        DecoderUnderTest subject(p.bytes);
        ASSERT_EQ(subject.initialized(), S_OK) << p.name;
        double dpiX = 0;
        double dpiY = 0;
        EXPECT_EQ(subject.frame()->GetResolution(&dpiX, &dpiY), S_OK);
        EXPECT_EQ(dpiX, 96.0 / p.across) << p.name;
        EXPECT_EQ(dpiY, 96.0 / p.down) << p.name;
        UINT width = 0;
        UINT height = 0;
        EXPECT_EQ(subject.frame()->GetSize(&width, &height), S_OK);
        EXPECT_EQ(width, 6u) << "the stored size, not the shown one";
        EXPECT_EQ(height, 4u);
    }
}

// A default picture reports one frame, the IFF container format, 32-bit BGRA and 96 dpi each way.
// Palette, preview, thumbnail and metadata are refused with WIC's codes, and colour contexts
// report none.
TEST(CodecDecoder, TheFrameDescribesItselfAndTheRestIsNotAvailable) {
    DecoderUnderTest subject(buildPicture(Recipe{}));
    ASSERT_EQ(subject.initialized(), S_OK);
    IWICBitmapDecoder* decoder = subject.decoder();
    IWICBitmapFrameDecode* frame = subject.frame();
    UINT count = 0;
    EXPECT_EQ(decoder->GetFrameCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    GUID format{};
    EXPECT_EQ(decoder->GetContainerFormat(&format), S_OK);
    EXPECT_TRUE(sameGuid(format, iffContainerFormat));
    EXPECT_EQ(frame->GetPixelFormat(&format), S_OK);
    EXPECT_TRUE(sameGuid(format, GUID_WICPixelFormat32bppBGRA));
    double dpiX = 0;
    double dpiY = 0;
    EXPECT_EQ(frame->GetResolution(&dpiX, &dpiY), S_OK);
    EXPECT_EQ(dpiX, 96.0);
    EXPECT_EQ(dpiY, 96.0);

    IWICBitmapSource* source = nullptr;
    IWICMetadataQueryReader* reader = nullptr;
    // Preset to 7, so that reading 0 afterwards shows the count was written.
    UINT contexts = 7;
    EXPECT_EQ(decoder->CopyPalette(nullptr), WINCODEC_ERR_PALETTEUNAVAILABLE);
    EXPECT_EQ(decoder->GetPreview(&source), WINCODEC_ERR_UNSUPPORTEDOPERATION);
    EXPECT_EQ(decoder->GetThumbnail(&source), WINCODEC_ERR_CODECNOTHUMBNAIL);
    EXPECT_EQ(decoder->GetMetadataQueryReader(&reader), WINCODEC_ERR_UNSUPPORTEDOPERATION);
    EXPECT_EQ(decoder->GetColorContexts(0, nullptr, &contexts), S_OK);
    EXPECT_EQ(contexts, 0u);
    EXPECT_EQ(frame->CopyPalette(nullptr), WINCODEC_ERR_PALETTEUNAVAILABLE);
    EXPECT_EQ(frame->GetThumbnail(&source), WINCODEC_ERR_CODECNOTHUMBNAIL);
    EXPECT_EQ(frame->GetMetadataQueryReader(&reader), WINCODEC_ERR_UNSUPPORTEDOPERATION);
    contexts = 7;
    EXPECT_EQ(frame->GetColorContexts(0, nullptr, &contexts), S_OK);
    EXPECT_EQ(contexts, 0u);
    // Both started null and every getter that used them failed, so nothing was written into
    // either.
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(reader, nullptr);
}

// Initialize reads from the stream's start wherever it stands, takes a
// picture once, and refuses what is no picture with WIC's code.
TEST(CodecDecoder, InitializeOnceFromTheStreamsStart) {
    const Bytes bytes = buildPicture(Recipe{});
    IWICBitmapDecoder* decoder = newDecoder();
    UINT count = 5;
    // Asked before Initialize, GetFrameCount must refuse with WIC's not-initialised code.
    EXPECT_EQ(decoder->GetFrameCount(&count), WINCODEC_ERR_NOTINITIALIZED);
    IStream* stream = memoryStream(bytes);
    LARGE_INTEGER middle;
    middle.QuadPart = 20;
    // The stream is left 20 bytes in, so a decoder that read from the current position would miss
    // the header.
    stream->Seek(middle, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), S_OK);
    // A second Initialize, even with the same stream, is refused as the wrong state.
    EXPECT_EQ(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), WINCODEC_ERR_WRONGSTATE);
    EXPECT_EQ(readFrame(decoder).pixels, libraryPicture(bytes).pixels);
    stream->Release();
    decoder->Release();

    decoder = newDecoder();
    EXPECT_EQ(decoder->Initialize(nullptr, WICDecodeMetadataCacheOnDemand), E_INVALIDARG);
    Bytes notPicture = bytes;
    // One header byte is changed, so the decoder no longer recognises the bytes.
    notPicture[8] = 'X';
    stream = memoryStream(notPicture);
    EXPECT_EQ(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), WINCODEC_ERR_UNKNOWNIMAGEFORMAT);
    stream->Release();
    stream = memoryStream(bytes);  // a refused stream leaves the decoder ready for another
    EXPECT_EQ(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), S_OK);
    stream->Release();
    decoder->Release();
    // With every stream, frame and decoder released, the DLL must report that it can unload.
    EXPECT_EQ(codecCanUnloadNow(), S_OK);
}

TEST(CodecDecoder, QueryCapabilityReadsTheHeaderAndPutsTheStreamBack) {
    IWICBitmapDecoder* decoder = newDecoder();
    // Three picture form types and AIFF. The query succeeds for all four, but AIFF gets no
    // capability flag.
    for (const char* type : {"ILBM", "PBM ", "ACBM", "AIFF"}) {
        Recipe recipe;
        recipe.formType = type;
        IStream* stream = memoryStream(buildPicture(recipe));
        LARGE_INTEGER at;
        at.QuadPart = 5;
        ULARGE_INTEGER position;
        // The stream starts 5 bytes in. After the query, the position is read back with a zero
        // move from the current place and must still be 5.
        stream->Seek(at, STREAM_SEEK_SET, nullptr);
        DWORD capability = 99;
        EXPECT_EQ(decoder->QueryCapability(stream, &capability), S_OK) << type;
        EXPECT_EQ(capability, std::string(type) == "AIFF" ? 0u : DWORD{WICBitmapDecoderCapabilityCanDecodeSomeImages})
            << type;
        at.QuadPart = 0;
        stream->Seek(at, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position.QuadPart, 5u) << type;
        stream->Release();
    }
    decoder->Release();
}

}  // namespace
}  // namespace vantrel::test
