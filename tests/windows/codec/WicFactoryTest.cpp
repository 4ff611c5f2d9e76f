// The codec as every WIC program meets it: installed by vantrel-setup, then
// found by WIC's own factory from a picture's first bytes, whatever the
// file is called, and read through WIC's converter and scaler.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

#include "SetupHarness.h"
#include "com/Guids.h"
#include "testkit/DamageCases.h"
#include "testkit/TestPictures.h"
#include "tests/windows/codec/CodecCalls.h"

namespace vantrel::test {
namespace {

// Installed once for the test program, per machine under Wine (whose COM
// reads classes only from HKEY_LOCAL_MACHINE), per user on Windows.
class InstalledCodec : public ::testing::Environment {
public:
    // Installs the codec once for the whole test program, then checks how WIC's own factory treats
    // it. The factory picks the decoder from a picture's bytes, whether the picture comes from a
    // stream or from a file under any name. Frames are compared with the pixels the library itself
    // makes of the same bytes. The environment must run first because it does the install and
    // initialises COM on the thread the tests run on. Each test makes its own factory and releases
    // every object it made.
    void SetUp() override {
        stage_ = new StageFolder;
        stage_->copyIn(VANTREL_DLL_PATH, L"Vantrel.dll");
        stage_->copyIn(VANTREL_CODEC_PATH, L"VantrelCodec.dll");
        stage_->copyIn(VANTREL_SETUP_EXE, L"vantrel-setup.exe");
        // The install must finish before COM is initialised, so that class lookups made afterwards
        // find the new registration.
        const ProcessResult result = runProgram(stage_->file(L"vantrel-setup.exe"), L"install" + scope());
        ASSERT_EQ(result.exitCode, 0u) << result.errors;
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        // Teardown is the reverse of SetUp: COM is let go before uninstall, and the stage folder
        // holding the files goes last.
        CoUninitialize();
        runProgram(stage_->file(L"vantrel-setup.exe"), L"uninstall" + scope());
        delete stage_;
    }
    // An empty scope leaves vantrel-setup to its default, per-machine install; " --user" asks for
    // a per-user install.
    static std::wstring scope() { return runningOnWine() ? L"" : L" --user"; }

private:
    StageFolder* stage_ = nullptr;
};

// Registered during static initialisation so that Google Test runs SetUp before any test; Google
// Test owns the environment from then on.
const auto* const installed = ::testing::AddGlobalTestEnvironment(new InstalledCodec);

// A failure is recorded as a test failure rather than ending the test, and the caller then gets
// whatever pointer CoCreateInstance left.
IWICImagingFactory* factory() {
    IWICImagingFactory* wic = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(&wic)),
              S_OK);
    return wic;
}

// On failure the zeroed GUID comes back, which matches no real container format.
GUID containerOf(IWICBitmapDecoder* decoder) {
    GUID format{};
    EXPECT_EQ(decoder->GetContainerFormat(&format), S_OK);
    return format;
}

// What WIC makes of the bytes given as a stream: its verdict, and the frame.
FramePixels decodeThroughWic(IWICImagingFactory* wic, const Bytes& bytes, GUID* container = nullptr) {
    // The stream is released as soon as the decoder exists, so reading the frame afterwards
    // depends on the decoder holding its own reference.
    IStream* stream = memoryStream(bytes);
    IWICBitmapDecoder* decoder = nullptr;
    FramePixels pixels;
    pixels.status = wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    stream->Release();
    // A refused picture returns with only status set, which the damage test treats as a failure
    // verdict.
    if (FAILED(pixels.status)) return pixels;
    if (container != nullptr) *container = containerOf(decoder);
    pixels = readFrame(decoder);
    decoder->Release();
    return pixels;
}

// The corpus folder as the damage cases name it (none there: no subjects).
std::string corpusFolder() {
    // Narrowed one code unit at a time, which keeps ASCII paths as they are.
    const std::wstring folder = VANTREL_CORPUS_DIR;
    return std::string(folder.begin(), folder.end());
}

std::wstring writeFile(const std::wstring& name, const Bytes& bytes) {
    wchar_t folder[MAX_PATH + 1];
    // GetTempPathW's folder ends in a backslash, so the name is appended directly.
    GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring path = folder + name;
    // CREATE_ALWAYS replaces a file left behind by an earlier run.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

TEST(WicFactory, ChoosesVantrelByContentForEveryFormTypeWhateverTheName) {
    IWICImagingFactory* wic = factory();
    // Each form type is decoded once from a stream and three times from files whose names say IFF,
    // PNG or nothing, so only the content can explain the choice.
    for (const char* type : {"ILBM", "PBM ", "ACBM"}) {
        Recipe recipe;
        recipe.formType = type;
        // "PBM " gets 8 planes; the other two types get 4.
        recipe.planes = std::string(type) == "PBM " ? 8 : 4;
        const Bytes bytes = buildPicture(recipe);
        const LibraryPicture expected = libraryPicture(bytes);
        GUID container{};
        const FramePixels byStream = decodeThroughWic(wic, bytes, &container);
        EXPECT_EQ(byStream.status, S_OK) << type;
        EXPECT_TRUE(sameGuid(container, iffContainerFormat)) << type;
        EXPECT_TRUE(byStream.pixels == expected.pixels) << type;
        for (const wchar_t* name : {L"vantrel-wic.iff", L"vantrel-wic.png", L"vantrel-wic"}) {
            const std::wstring path = writeFile(name, bytes);
            IWICBitmapDecoder* decoder = nullptr;
            ASSERT_EQ(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder),
                      S_OK)
                << type;
            EXPECT_TRUE(sameGuid(containerOf(decoder), iffContainerFormat)) << type;
            EXPECT_TRUE(readFrame(decoder).pixels == expected.pixels) << type;
            decoder->Release();
            DeleteFileW(path.c_str());
        }
    }
    wic->Release();
}

// A PNG, written by WIC's own encoder, still goes to WIC's own decoder.
TEST(WicFactory, APngStillGetsItsOwnDecoder) {
    IWICImagingFactory* wic = factory();
    IWICBitmap* bitmap = nullptr;
    ASSERT_EQ(wic->CreateBitmap(3, 2, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, &bitmap), S_OK);
    IStream* png = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &png), S_OK);
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    ASSERT_EQ(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), S_OK);
    encoder->Initialize(png, WICBitmapEncoderNoCache);
    encoder->CreateNewFrame(&frame, nullptr);
    frame->Initialize(nullptr);
    frame->WriteSource(bitmap, nullptr);
    frame->Commit();
    ASSERT_EQ(encoder->Commit(), S_OK);
    LARGE_INTEGER start{};
    // The encoder leaves the stream positioned at its end; WIC reads from the current position, so
    // it is rewound first.
    png->Seek(start, STREAM_SEEK_SET, nullptr);
    IWICBitmapDecoder* decoder = nullptr;
    ASSERT_EQ(wic->CreateDecoderFromStream(png, nullptr, WICDecodeMetadataCacheOnDemand, &decoder), S_OK);
    // The codec's registration must not take pictures away from the decoders WIC ships with.
    EXPECT_TRUE(sameGuid(containerOf(decoder), GUID_ContainerFormatPng));
    decoder->Release();
    frame->Release();
    encoder->Release();
    png->Release();
    bitmap->Release();
    wic->Release();
}

// As a viewer converts and the thumbnail cache scales: both from the frame.
TEST(WicFactory, ConverterAndScalerReadTheFrame) {
    IWICImagingFactory* wic = factory();
    Recipe recipe;
    recipe.width = 40;
    recipe.height = 20;
    // A masked 40 by 20 picture, so the frame carries alpha into the premultiplied conversion.
    recipe.masking = 1;
    IStream* stream = memoryStream(buildPicture(recipe));
    IWICBitmapDecoder* decoder = nullptr;
    ASSERT_EQ(wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder), S_OK);
    IWICBitmapFrameDecode* frame = nullptr;
    ASSERT_EQ(decoder->GetFrame(0, &frame), S_OK);

    IWICBitmapSource* premultiplied = nullptr;
    ASSERT_EQ(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame, &premultiplied), S_OK);
    const FramePixels converted = readSource(premultiplied);
    EXPECT_EQ(converted.status, S_OK);
    EXPECT_EQ(converted.width, 40u);

    IWICBitmapScaler* scaler = nullptr;
    ASSERT_EQ(wic->CreateBitmapScaler(&scaler), S_OK);
    // Scales 40x20 up to 256x128, keeping the 2:1 shape, as a large thumbnail would.
    ASSERT_EQ(scaler->Initialize(frame, 256, 128, WICBitmapInterpolationModeFant), S_OK);
    const FramePixels scaled = readSource(scaler);
    EXPECT_EQ(scaled.status, S_OK);
    EXPECT_EQ(scaled.width, 256u);
    EXPECT_EQ(scaled.height, 128u);

    IWICBitmapDecoderInfo* info = nullptr;
    ASSERT_EQ(decoder->GetDecoderInfo(&info), S_OK);
    wchar_t name[64] = {};
    UINT length = 0;
    EXPECT_EQ(info->GetFriendlyName(64, name, &length), S_OK);
    // The friendly name shows that the decoder WIC chose is the registered Vantrel one.
    EXPECT_EQ(std::wstring(name), L"Vantrel Amiga IFF Decoder");
    info->Release();
    scaler->Release();
    premultiplied->Release();
    frame->Release();
    decoder->Release();
    stream->Release();
    wic->Release();
}

// Every damage case through WIC's factory: a failure, or the library's
// pixels; afterwards every object, heap block and reference given back.
TEST(WicFactory, EveryDamagedPictureFailsOrGivesTheLibrarysPixels) {
    IWICImagingFactory* wic = factory();
    // Lazily built caches are filled before the heap is measured, so they are not counted as
    // leaks.
    decodeThroughWic(wic, buildPicture(Recipe{}));  // WIC's and COM's own caches filled first
    const std::size_t heapBefore = heapBytesInUse();
    std::size_t cases = 0;
    std::size_t decoded = 0;
    std::vector<Subject> subjects = generatedSubjects();
    for (Subject& subject : folderSubjects(corpusFolder())) subjects.push_back(std::move(subject));
    for (const Subject& subject : subjects) {
        // An ASSERT inside the lambda ends only that call, so the remaining damage cases still
        // run.
        allDamage(subject, [&](const Bytes& damaged, const std::string& what) {
            ++cases;
            const FramePixels got = decodeThroughWic(wic, damaged);
            const LibraryPicture expected = libraryPicture(damaged);
            if (SUCCEEDED(got.status)) {
                ++decoded;
                ASSERT_TRUE(got.pixels == expected.pixels) << subject.name << ": " << what;
            } else {
                // A refusal is correct only when the library itself produces no pixels for the
                // same bytes.
                ASSERT_TRUE(expected.pixels.empty()) << subject.name << ": " << what;
            }
        });
    }
    wic->Release();
    // Asks COM to unload idle DLLs at once, without a delay, before the codec is asked whether
    // anything still holds it.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(codecCanUnloadNow(), S_OK);
    // 4096 bytes of slack absorb small heap movement that is not the codec's.
    EXPECT_LE(heapBytesInUse(), heapBefore + 4096) << "bytes in use before: " << heapBefore;
    std::printf("%zu damaged pictures through WIC's factory, %zu decoded\n", cases, decoded);
}

}  // namespace
}  // namespace vantrel::test
