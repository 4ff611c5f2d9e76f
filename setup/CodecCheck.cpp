/*
 * Checks the WIC decoder side: checkCodec reads the decoder's registration in both scopes and
 * checks each DLL, then, when one is found, decodes the built-in picture through WIC's factory and
 * lists extensions bound to the property handler. decodeThroughWic builds the stream and decoder
 * and times the run, and readFrame records the chosen format, size and pixel match in one
 * WicResult. checkDecoding turns that result into exactly one note or problem.
 */
#include "CodecCheck.h"

#include <objbase.h>
#include <wincodec.h>

#include <vector>

#include "CodecRegistration.h"
#include "SelfTestPicture.h"
#include "com/Guids.h"

namespace vantrel::setup {
namespace {

// What one decode attempt found; failedCall names the call to blame when status is a failure.
struct WicResult {
    HRESULT status = S_OK;
    const wchar_t* failedCall = L"";
    UINT width = 0;
    UINT height = 0;
    bool vantrelChosen = false;  // the decoder WIC chose names Vantrel's container format
    bool pixelsRight = false;
};

// Releases and nulls the pointer, so a null one is skipped and a second call does nothing.
template <class T>
void release(T*& pointer) {
    if (pointer != nullptr) pointer->Release();
    pointer = nullptr;
}

// Expects bgra to hold at least kSelfTestWidth × kSelfTestHeight × 4 bytes. Each pixel's bytes are
// joined with the first byte lowest, so bytes B, G, R, A give 0xAARRGGBB, which is compared with
// selfTestPixel.
bool samePixels(const std::vector<BYTE>& bgra) {
    for (long y = 0; y < kSelfTestHeight; ++y) {
        for (long x = 0; x < kSelfTestWidth; ++x) {
            const BYTE* pixel = &bgra[static_cast<std::size_t>((y * kSelfTestWidth + x) * 4)];
            const std::uint32_t word = std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 |
                                       std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[3]} << 24;
            if (word != selfTestPixel(x, y)) return false;
        }
    }
    return true;
}

// The frame's size and pixels, read as any WIC program reads them.
HRESULT readFrame(IWICBitmapDecoder* decoder, WicResult& result) {
    GUID format{};
    HRESULT status = decoder->GetContainerFormat(&format);
    result.vantrelChosen = SUCCEEDED(status) && sameGuid(format, iffContainerFormat);
    IWICBitmapFrameDecode* frame = nullptr;
    status = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(status)) status = frame->GetSize(&result.width, &result.height);
    if (FAILED(status)) result.failedCall = L"IWICBitmapDecoder::GetFrame";
    // Pixels are copied only at the expected size; another size leaves pixelsRight false with a
    // success status, which checkDecoding reports as a wrong picture together with the size.
    if (SUCCEEDED(status) && result.width == kSelfTestWidth && result.height == kSelfTestHeight) {
        std::vector<BYTE> bgra(kSelfTestWidth * kSelfTestHeight * 4);
        // A null rectangle asks for the whole frame; the stride is four bytes per pixel across one
        // row of kSelfTestWidth pixels.
        status = frame->CopyPixels(nullptr, kSelfTestWidth * 4, static_cast<UINT>(bgra.size()), bgra.data());
        if (FAILED(status)) result.failedCall = L"IWICBitmapFrameDecode::CopyPixels";
        result.pixelsRight = SUCCEEDED(status) && samePixels(bgra);
    }
    release(frame);
    return status;
}

// The built-in picture from memory, through WIC's factory: WIC picks the
// decoder by the picture's first bytes, as for any file.
WicResult decodeThroughWic(double& milliseconds) {
    WicResult result;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&start);
    // The stream reads from this copy, which stays alive until after the stream is released below.
    std::vector<BYTE> bytes(kSelfTestPicture, kSelfTestPicture + kSelfTestPictureSize);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    result.status = CoCreateInstance(clsidWicImagingFactory, nullptr, CLSCTX_INPROC_SERVER, iidWicImagingFactory,
                                     reinterpret_cast<void**>(&factory));
    result.failedCall = L"CoCreateInstance(WICImagingFactory)";
    if (SUCCEEDED(result.status)) result.status = factory->CreateStream(&stream);
    if (SUCCEEDED(result.status)) result.status = stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    if (SUCCEEDED(result.status)) {
        result.failedCall = L"IWICImagingFactory::CreateDecoderFromStream";
        result.status = factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    }
    // The frame is read only when every step before it succeeded; each pointer is then released
    // whatever happened, in reverse order of creation.
    if (SUCCEEDED(result.status)) result.status = readFrame(decoder, result);
    release(decoder);
    release(stream);
    release(factory);
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    milliseconds = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    return result;
}

void checkDecoding(Findings& findings) {
    double milliseconds = 0;
    const WicResult result = decodeThroughWic(milliseconds);
    const std::wstring fix = L"run " + findings.installCommand() + L" again; if that does not help, report this output";
    // Order matters: a failed call, then a decoder other than ours, then wrong pixels; only one
    // finding is given, so even right pixels from another decoder count as a problem.
    if (FAILED(result.status)) {
        findings.problem(L"decoding a test picture through WIC failed: " + std::wstring(result.failedCall) +
                             L" gave " + hresultText(result.status),
                         fix);
    } else if (!result.vantrelChosen) {
        findings.problem(L"WIC decoded the test picture with another decoder than Vantrel's", fix);
    } else if (!result.pixelsRight) {
        findings.problem(L"decoding a test picture through WIC gave a wrong picture (" + decimal(result.width) +
                             L" x " + decimal(result.height) + L")",
                         L"install Vantrel's files again from its package");
    } else {
        // Same rounding as the drawing check: 3.07 ms becomes 31 tenths, shown as 3.1 ms.
        const unsigned long tenths = static_cast<unsigned long>(milliseconds * 10 + 0.5);
        findings.note(L"decoded a test picture through WIC: " + decimal(result.width) + L" x " +
                      decimal(result.height) + L" in " + decimal(tenths / 10) + L"." + decimal(tenths % 10) +
                      L" ms");
    }
}

bool isPropertyHandler(const std::wstring& clsid) {
    return CompareStringOrdinal(clsid.c_str(), -1, propertyHandlerClsidString, -1, TRUE) == CSTR_EQUAL;
}

void checkPropertyHandler(Findings& findings) {
    std::wstring bound;
    for (const wchar_t* extension : pictureExtensions()) {
        if (isPropertyHandler(propertyHandlerOf(extension))) {
            bound += std::wstring(bound.empty() ? L"" : L" ") + extension;
        }
    }
    // Only a note, never a problem: a per-user install does not register the property handler.
    findings.note(bound.empty() ? L"no extension has Vantrel's property handler (Explorer's Dimensions and Bit "
                                  L"depth columns): Windows reads it only from a per-machine install"
                                : L"extensions with Vantrel's property handler: " + bound);
}

}  // namespace

void checkCodec(Findings& findings) {
    ClassEntry counting;
    // Machine scope first, so counting ends on the per-user entry when both exist; unlike the
    // class check, having both gives no note.
    for (const RegistryScope& scope : {machineScope(), userScope()}) {
        const ClassEntry entry = readDecoderEntry(scope);
        if (!entry.present) continue;
        findings.note(L"WIC decoder registered " + scopeText(scope) + L": " + entry.dllPath);
        checkDll(entry, scope, findings);
        counting = entry;
    }
    // Without a decoder registration the decode test has nothing to reach, so it and the property
    // check are skipped.
    if (!counting.present) {
        findings.problem(L"Vantrel's WIC decoder is not registered: programs cannot open Amiga pictures",
                         L"run " + findings.installCommand() + L" again from Vantrel's folder");
        return;
    }
    checkDecoding(findings);
    checkPropertyHandler(findings);
}

}  // namespace vantrel::setup
