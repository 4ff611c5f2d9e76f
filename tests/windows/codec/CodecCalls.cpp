/*
 * Helpers shared by the codec tests. createCodecObject loads the codec DLL once from the build's
 * path and asks its DllGetClassObject for new objects. codecCanUnloadNow calls DllCanUnloadNow
 * under whatever path the process loaded the DLL. Other helpers wrap bytes in memory streams and
 * decode pictures with the library itself, top row first, as expected pixels. The rest read whole
 * frames from WIC sources and sum the process heap's busy bytes.
 */
#include "tests/windows/codec/CodecCalls.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include "com/Guids.h"
#include "decode/Decoder.h"
#include "iff/Parser.h"

namespace vantrel::test {
namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);

HMODULE codecModule() {
    // The DLL is loaded on the first call only and never freed, so the factories and objects made
    // from it keep their code for the life of the process.
    static HMODULE module = LoadLibraryW(VANTREL_CODEC_PATH);
    return module;
}

}  // namespace

HRESULT createCodecObject(REFCLSID clsid, REFIID iid, void** object) {
    *object = nullptr;
    auto getClassObject =
        reinterpret_cast<GetClassObjectFunction>(reinterpret_cast<void*>(GetProcAddress(codecModule(), "DllGetClassObject")));
    if (getClassObject == nullptr) return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT status = getClassObject(clsid, iidClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(status)) return status;
    status = factory->CreateInstance(nullptr, iid, object);
    factory->Release();
    return status;
}

IWICBitmapDecoder* newDecoder() {
    IWICBitmapDecoder* decoder = nullptr;
    EXPECT_EQ(createCodecObject(decoderClsid, iidWicBitmapDecoder, reinterpret_cast<void**>(&decoder)), S_OK);
    return decoder;
}

HRESULT codecCanUnloadNow() {
    // Looked up by module name rather than through codecModule, so it finds the DLL whichever path
    // loaded it.
    HMODULE module = GetModuleHandleW(L"VantrelCodec.dll");
    if (module == nullptr) return S_OK;
    auto canUnloadNow = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return canUnloadNow != nullptr ? canUnloadNow() : E_FAIL;
}

IStream* memoryStream(const Bytes& bytes) {
    return SHCreateMemStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
}

LibraryPicture libraryPicture(const Bytes& bytes) {
    LibraryPicture picture;
    ImageInfo info{};
    // Fewer than 14 bytes, a parse failure or an output width of zero each give the empty picture.
    if (bytes.size() < 14 || !parsePicture(info, bytes.data(), bytes.data() + bytes.size())) return picture;
    const OutputSize size = outputSize(info);
    if (size.width == 0) return picture;
    std::vector<std::uint32_t> bottomUp(std::size_t{size.width} * size.height);
    decodePicture(info, bottomUp.data(), Alpha::Straight);
    picture.width = size.width;
    picture.height = size.height;
    for (std::uint32_t y = 0; y < size.height; ++y) {
        // The library fills rows bottom first, so output row y takes stored row height - 1 - y.
        // With a height of 3, output row 0 comes from stored row 2.
        const auto row = bottomUp.begin() + std::ptrdiff_t{size.height - 1 - y} * size.width;
        picture.pixels.insert(picture.pixels.end(), row, row + size.width);
    }
    return picture;
}

FramePixels readSource(IWICBitmapSource* source) {
    FramePixels frame;
    frame.status = source->GetSize(&frame.width, &frame.height);
    if (FAILED(frame.status)) return frame;
    frame.pixels.resize(std::size_t{frame.width} * frame.height);
    const UINT bytes = static_cast<UINT>(frame.pixels.size() * 4);
    frame.status = source->CopyPixels(nullptr, frame.width * 4, bytes, reinterpret_cast<BYTE*>(frame.pixels.data()));
    return frame;
}

FramePixels readFrame(IWICBitmapDecoder* decoder) {
    IWICBitmapFrameDecode* frame = nullptr;
    FramePixels pixels;
    pixels.status = decoder->GetFrame(0, &frame);
    if (FAILED(pixels.status)) return pixels;
    pixels = readSource(frame);
    frame->Release();
    return pixels;
}

std::size_t heapBytesInUse() {
    HANDLE heap = GetProcessHeap();
    std::size_t bytes = 0;
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    // HeapLock keeps other threads from changing the heap during the walk. The zeroed entry starts
    // the walk at the first block, and only busy entries are counted.
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
    }
    HeapUnlock(heap);
    return bytes;
}

}  // namespace vantrel::test
