/*
 * Checks the registered handler end to end. It creates the handler through COM by its class id and
 * hands it a built-in test picture, either as a memory stream or as a temporary file. It then asks
 * for a thumbnail and compares the bitmap pixel by pixel with the expected picture. The result
 * records the first failing call and its HRESULT, the bitmap's size, whether its pixels match, and
 * the time taken. COM must already be initialized on the calling thread; otherwise
 * CoCreateInstance fails and the result names it.
 */
#include "SelfTest.h"

#include <objbase.h>
#include <shobjidl.h>
#include <thumbcache.h>

#include <string>

#include "SelfTestPicture.h"
#include "com/Guids.h"

namespace vantrel::setup {
namespace {

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Elapsed ticks times 1000 over ticks per second: 30,000 ticks at 10,000,000 per second give 3
    // ms.
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The picture in a file of its own in the temporary folder, deleted again.
class TemporaryPicture {
public:
    TemporaryPicture() {
        wchar_t folder[MAX_PATH + 1];
        wchar_t file[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        // A returned length above MAX_PATH means the folder did not fit. GetTempFileNameW with 0
        // creates an empty file under a unique name.
        if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vtl", 0, file) == 0) return;
        // The path is stored before writing so the destructor deletes the created file even when
        // writing fails.
        path_ = file;
        HANDLE handle = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        // The picture counts as written only when every byte went out.
        written_ = WriteFile(handle, kSelfTestPicture, static_cast<DWORD>(kSelfTestPictureSize), &written, nullptr) &&
                   written == kSelfTestPictureSize;
        CloseHandle(handle);
    }
    ~TemporaryPicture() {
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;

    // Returns null unless the whole picture is in the file; initializeByFile reports that as a
    // failed step.
    const wchar_t* path() const { return written_ ? path_.c_str() : nullptr; }

private:
    std::wstring path_;
    bool written_ = false;
};

// A memory stream holding the picture, at its start.
HRESULT pictureStream(IStream*& stream) {
    // With TRUE the stream frees its memory when its last reference is released.
    HRESULT status = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ULONG written = 0;
    if (SUCCEEDED(status)) status = stream->Write(kSelfTestPicture, static_cast<ULONG>(kSelfTestPictureSize), &written);
    LARGE_INTEGER start{};
    // Writing leaves the position at the end; without rewinding, the handler would read nothing.
    if (SUCCEEDED(status)) status = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return status;
}

HRESULT initializeByStream(IUnknown* handler, SelfTestResult& result) {
    IStream* stream = nullptr;
    HRESULT status = pictureStream(stream);
    if (FAILED(status)) result.failedCall = L"CreateStreamOnHGlobal";
    if (SUCCEEDED(status)) {
        status = static_cast<IInitializeWithStream*>(handler)->Initialize(stream, STGM_READ);
        if (FAILED(status)) result.failedCall = L"IInitializeWithStream::Initialize";
    }
    // Under COM's rules the handler takes its own reference if it keeps the stream, so this one is
    // dropped whatever the outcome.
    if (stream != nullptr) stream->Release();
    return status;
}

HRESULT initializeByFile(IUnknown* handler, SelfTestResult& result) {
    TemporaryPicture file;
    if (file.path() == nullptr) {
        result.failedCall = L"writing the test picture to the temporary folder";
        return E_FAIL;
    }
    const HRESULT status = static_cast<IInitializeWithFile*>(handler)->Initialize(file.path(), STGM_READ);
    if (FAILED(status)) result.failedCall = L"IInitializeWithFile::Initialize";
    return status;
}

// The bitmap's size, and whether its rows, stored bottom-up, hold the picture.
void judgeBitmap(HBITMAP bitmap, SelfTestResult& result) {
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so for any other bitmap width
    // and height stay zero.
    if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) return;
    result.width = section.dsBm.bmWidth;
    result.height = section.dsBm.bmHeight;
    const auto* bits = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    if (bits == nullptr || result.width != kSelfTestWidth || result.height != kSelfTestHeight) return;
    result.pixelsRight = true;
    for (long y = 0; y < kSelfTestHeight; ++y) {
        // Rows are stored bottom-up, so picture row y is stored row height-1-y, and y = 0 reads
        // the last stored row.
        const std::uint32_t* row = bits + (kSelfTestHeight - 1 - y) * kSelfTestWidth;
        for (long x = 0; x < kSelfTestWidth; ++x) {
            // Any single mismatch clears pixelsRight; the loop still visits every pixel.
            if (row[x] != selfTestPixel(x, y)) result.pixelsRight = false;
        }
    }
}

HRESULT render(IUnknown* handler, SelfTestResult& result) {
    IThumbnailProvider* provider = nullptr;
    HRESULT status = handler->QueryInterface(iidThumbnailProvider, reinterpret_cast<void**>(&provider));
    if (FAILED(status)) {
        result.failedCall = L"QueryInterface(IThumbnailProvider)";
        return status;
    }
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    // Asks for a thumbnail with 256 as its largest edge; the alpha type it reports is not checked.
    status = provider->GetThumbnail(256, &bitmap, &alpha);
    provider->Release();
    if (FAILED(status)) {
        result.failedCall = L"IThumbnailProvider::GetThumbnail";
        return status;
    }
    judgeBitmap(bitmap, result);
    // The caller owns the returned bitmap, so it is deleted after judging.
    DeleteObject(bitmap);
    return status;
}

}  // namespace

SelfTestResult drawSelfTestPicture(Handover handover) {
    SelfTestResult result;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    // The handler is created for its initialization interface, so the pointer can be cast straight
    // to that interface in the initialize functions.
    const GUID& iid = handover == Handover::Stream ? iidInitializeWithStream : iidInitializeWithFile;
    IUnknown* handler = nullptr;
    result.status = CoCreateInstance(handlerClsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&handler));
    if (FAILED(result.status)) {
        result.failedCall = L"CoCreateInstance";
        return result;
    }
    result.status = handover == Handover::Stream ? initializeByStream(handler, result) : initializeByFile(handler, result);
    if (SUCCEEDED(result.status)) result.status = render(handler, result);
    handler->Release();
    // The time covers creation, initialization and drawing; a failed creation returns before any
    // time is measured.
    result.milliseconds = millisecondsSince(start);
    return result;
}

}  // namespace vantrel::setup
