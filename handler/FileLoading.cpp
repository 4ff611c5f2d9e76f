#include "handler/ThumbnailHandler.h"
#include "iff/Parser.h"

namespace vantrel {
namespace {

// Every way of not getting at the file's bytes is reported as "file not found".
constexpr HRESULT fileNotReadable = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT alreadyInitialized = HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
// "FORM", its length, the form type and at least the first two bytes of a chunk.
constexpr std::uint64_t smallestFileConsidered = 14;

// A read-only view of the whole file, or null. The mapping handle is closed at
// once: the view keeps the mapping alive.
const std::uint8_t* mapWholeFile(HANDLE file) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    return static_cast<const std::uint8_t*>(view);
}

}  // namespace

// The parser checks the "FORM" header and the form type itself.
bool acceptPicture(ImageInfo& info, const std::uint8_t* bytes, std::uint64_t size) {
    if (size < smallestFileConsidered) return false;
    return parsePicture(info, bytes, bytes + static_cast<std::size_t>(size));
}

void releasePicture(const ThumbnailHandler& handler) {
    if (!handler.initialized || handler.view == nullptr) return;
    if (handler.streamBlock) {
        HeapFree(GetProcessHeap(), 0, const_cast<std::uint8_t*>(handler.view));
    } else {
        UnmapViewOfFile(handler.view);
    }
}

HRESULT initializeHandler(ThumbnailHandler& handler, LPCWSTR path) {
    if (handler.initialized) return alreadyInitialized;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return fileNotReadable;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return fileNotReadable;
    }
    const std::uint64_t fileSize = static_cast<std::uint64_t>(size.QuadPart);
    const std::uint8_t* view = fileSize != 0 ? mapWholeFile(file) : nullptr;
    handler.view = view;
    handler.fileSize = fileSize;
    handler.streamBlock = false;
    CloseHandle(file);
    if (fileSize != 0 && view == nullptr) return fileNotReadable;

    if (acceptPicture(handler.imageInfo, view, fileSize)) {
        handler.initialized = true;
        return S_OK;
    }
    if (view != nullptr) UnmapViewOfFile(view);
    return E_INVALIDARG;
}

}  // namespace vantrel
