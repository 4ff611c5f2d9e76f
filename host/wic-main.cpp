// vantrel-wic.exe PICTURE OUTPUT.png: opens a picture the way any program
// that reads images through the Windows Imaging Component does (WIC's
// factory picks the decoder from the picture's first bytes) and writes its
// first frame with WIC's PNG encoder, naming the decoder that read it.
#include "ComRef.h"
#include "ErrorText.h"
#include "WicPng.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <string>

namespace {

using namespace vantrel::host;

void printError(const std::wstring& text) { std::fwprintf(stderr, L"vantrel-wic: %ls\n", text.c_str()); }

// Keeps every WIC object alive for as long as the Decoded lives, so the decoder and frame stay
// alive while writePng pulls pixels through the converter, which reads from the frame.
struct Decoded {
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;  // the frame as straight BGRA
    PixelSize size;
};

// Fills one member per step and, at the first failing call, returns its HRESULT with that call's
// name; members filled before the failure are released with d.
CallResult decode(const std::wstring& picture, Decoded& d) {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  d.factory.putVoid());
    if (FAILED(hr)) return {hr, L"CoCreateInstance(WICImagingFactory)"};
    // A null vendor GUID lets WIC try every registered decoder; on-demand caching reads metadata
    // only if it is asked for.
    hr = d.factory->CreateDecoderFromFilename(picture.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              d.decoder.put());
    if (FAILED(hr)) return {hr, L"IWICImagingFactory::CreateDecoderFromFilename"};
    hr = d.decoder->GetFrame(0, d.frame.put());
    // A failing GetSize is reported under GetFrame's name, since both share one check.
    if (SUCCEEDED(hr)) hr = d.frame->GetSize(&d.size.width, &d.size.height);
    if (FAILED(hr)) return {hr, L"IWICBitmapDecoder::GetFrame"};
    hr = d.factory->CreateFormatConverter(d.converter.put());
    if (SUCCEEDED(hr)) {
        // No dithering, no palette and an alpha threshold of 0 are the arguments for a plain
        // conversion to straight-alpha BGRA, the format writePng is told to expect.
        hr = d.converter->Initialize(d.frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom);
    }
    if (FAILED(hr)) return {hr, L"IWICFormatConverter::Initialize"};
    return {};
}

// The name WIC's registration gives the decoder it chose.
std::wstring decoderName(IWICBitmapDecoder* decoder) {
    ComRef<IWICBitmapDecoderInfo> info;
    // The default text is returned when GetDecoderInfo fails; the 256 passed below is the buffer's
    // size in wide characters.
    wchar_t name[256] = L"an unnamed decoder";
    UINT length = 0;
    if (SUCCEEDED(decoder->GetDecoderInfo(info.put()))) info->GetFriendlyName(256, name, &length);
    return name;
}

// Returns 1 when decoding or writing fails, after printing the picture or output name, the failed
// call and the described HRESULT.
int convert(const std::wstring& picture, const std::wstring& output) {
    Decoded decoded;
    CallResult result = decode(picture, decoded);
    if (FAILED(result.status)) {
        printError(picture + L": " + result.failedCall + L" failed: " + describe(result.status));
        return 1;
    }
    result = writePng(decoded.factory.get(), decoded.converter.get(), GUID_WICPixelFormat32bppBGRA, decoded.size,
                      output);
    if (FAILED(result.status)) {
        printError(L"cannot write " + output + L": " + result.failedCall + L" failed: " + describe(result.status));
        return 1;
    }
    std::fwprintf(stdout, L"%ls: %ux%u, read by %ls -> %ls\n", picture.c_str(), decoded.size.width,
                  decoded.size.height, decoderName(decoded.decoder.get()).c_str(), output.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Help is given only when it is the sole argument; with two arguments a leading dash is a
    // usage error below.
    if (argc == 2 && (std::wstring(argv[1]) == L"--help" || std::wstring(argv[1]) == L"-h")) {
        std::fwprintf(stdout, L"Usage: vantrel-wic PICTURE OUTPUT.png\n"
                              L"Reads PICTURE through WIC's factory, which picks the decoder by content, and writes\n"
                              L"its first frame as PNG (straight alpha) with WIC's encoder.\n");
        return 0;
    }
    // Usage errors return 2, failures while converting return 1, success 0.
    if (argc != 3 || argv[1][0] == L'-' || argv[2][0] == L'-') {
        printError(L"expected a picture and an output file");
        std::fwprintf(stderr, L"Usage: vantrel-wic PICTURE OUTPUT.png\n");
        return 2;
    }
    // TRUE makes the ordinal comparison ignore case, so names that differ only in letter case are
    // refused before COM starts.
    if (CompareStringOrdinal(argv[1], -1, argv[2], -1, TRUE) == CSTR_EQUAL) {
        printError(L"the output file is the picture itself");
        return 2;
    }
    // COM must be initialised before convert makes the factory; every object in Decoded is local
    // to convert and released before CoUninitialize runs.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        printError(L"cannot initialise COM");
        return 1;
    }
    const int status = convert(argv[1], argv[2]);
    CoUninitialize();
    return status;
}
