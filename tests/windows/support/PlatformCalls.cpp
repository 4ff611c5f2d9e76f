/*
 * Replaces some kernel and GDI imports of Vantrel.dll with hooks that record each call in the
 * PlatformCalls owned by the live WatchedPlatform. On request, the hooks fail heap, file-size,
 * mapping, view and bitmap calls. Otherwise they forward to the real functions saved when each
 * import was patched, so the DLL behaves as usual. After the DLL has run, the query methods
 * compare what was obtained with what was given back: handles, views and heap blocks, counted by
 * value. Only one WatchedPlatform is expected at a time.
 */
#include "tests/windows/support/PlatformCalls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/windows/support/DllUnderTest.h"
#include "tests/windows/support/ImportHook.h"

namespace vantrel::test {
namespace {

// Set by the WatchedPlatform constructor and cleared by its destructor. Every hook dereferences it
// without checking.
PlatformCalls* watched = nullptr;

// The real functions, as the import table held them before the hooks.
struct Originals {
    decltype(&HeapAlloc) heapAlloc;
    decltype(&HeapFree) heapFree;
    decltype(&HeapReAlloc) heapReAlloc;
    decltype(&CreateFileW) createFile;
    decltype(&GetFileSizeEx) getFileSize;
    decltype(&CreateFileMappingW) createFileMapping;
    decltype(&MapViewOfFile) mapViewOfFile;
    decltype(&UnmapViewOfFile) unmapViewOfFile;
    decltype(&CloseHandle) closeHandle;
    decltype(&CreateDIBSection) createDIBSection;
} real;

LPVOID WINAPI hookHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    // Fails without calling the real function, either on every request or on any request of at
    // least failHeapAllocFrom bytes. Example: with a threshold of 4096, a 4096-byte request fails
    // and a 4095-byte request passes.
    if (watched->failHeapAlloc || bytes >= watched->failHeapAllocFrom) return nullptr;
    void* block = real.heapAlloc(heap, flags, bytes);
    // Only blocks actually obtained are recorded, so a failed allocation needs no matching free.
    if (block != nullptr) watched->allocations.push_back({heap, flags, block});
    return block;
}

BOOL WINAPI hookHeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    // Recorded before forwarding, whatever block is passed and whether or not the free succeeds.
    watched->frees.push_back({heap, flags, block});
    return real.heapFree(heap, flags, block);
}

// A grown block counts as the old one given back and a new one obtained.
LPVOID WINAPI hookHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
    if (watched->failHeapAlloc || bytes >= watched->failHeapAllocFrom) return nullptr;
    void* grown = real.heapReAlloc(heap, flags, block, bytes);
    // A failed reallocation records nothing, so the old block still counts as held.
    if (grown != nullptr) {
        watched->frees.push_back({heap, flags, block});
        watched->allocations.push_back({heap, flags, grown});
    }
    return grown;
}

HANDLE WINAPI hookCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE templateFile) {
    HANDLE file = real.createFile(path, access, share, security, disposition, flags, templateFile);
    // Every open is recorded, failed ones included. handlesLeftOpen skips INVALID_HANDLE_VALUE
    // results. Security and template are kept only as whether they were given.
    watched->fileOpens.push_back(
        {access, share, disposition, flags, security != nullptr, templateFile != nullptr, file});
    return file;
}

BOOL WINAPI hookGetFileSize(HANDLE file, PLARGE_INTEGER size) {
    if (watched->failGetFileSizeEx) {
        // Sets a last error as a failing call does, so the DLL's error path has a code to read.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real.getFileSize(file, size);
}

HANDLE WINAPI hookCreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protection, DWORD sizeHigh,
                                    DWORD sizeLow, LPCWSTR name) {
    // An injected failure creates nothing, so nothing is recorded.
    if (watched->failCreateFileMapping) return nullptr;
    HANDLE mapping = real.createFileMapping(file, security, protection, sizeHigh, sizeLow, name);
    if (mapping != nullptr) {
        // The two vectors grow together, so the same index describes the same mapping.
        watched->mappings.push_back(mapping);
        watched->mappingProtections.push_back(protection);
    }
    return mapping;
}

LPVOID WINAPI hookMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    if (watched->failMapViewOfFile) return nullptr;
    void* view = real.mapViewOfFile(mapping, access, offsetHigh, offsetLow, bytes);
    if (view != nullptr) watched->views.push_back(view);
    return view;
}

BOOL WINAPI hookUnmapViewOfFile(LPCVOID view) {
    watched->unmappedViews.push_back(view);
    return real.unmapViewOfFile(view);
}

BOOL WINAPI hookCloseHandle(HANDLE handle) {
    watched->closedHandles.push_back(handle);
    return real.closeHandle(handle);
}

HBITMAP WINAPI hookCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, VOID** bits, HANDLE section,
                                    DWORD offset) {
    // The header is recorded before any injected failure, so failed requests can still be
    // inspected.
    watched->bitmapRequests.push_back(info->bmiHeader);
    if (watched->failCreateDIBSection) {
        // The caller's bits pointer is nulled so it never holds a stale address.
        if (bits != nullptr) *bits = nullptr;
        return nullptr;
    }
    return real.createDIBSection(dc, info, usage, bits, section, offset);
}

// A linear count. The queries below call it once per element, so their cost grows with the square
// of the number of recorded calls.
template <class T>
std::size_t countOf(const std::vector<T>& items, T item) {
    return static_cast<std::size_t>(std::count(items.begin(), items.end(), item));
}

}  // namespace

struct WatchedPlatform::Hooks {
    PlatformCalls calls;
    std::vector<std::unique_ptr<ImportHook>> hooks;

    template <class F>
    void hook(const char* dll, const char* name, F replacement, F& original) {
        // Patches the named import in Vantrel.dll's own import table, so only calls made by that
        // DLL reach the hooks.
        auto h = std::make_unique<ImportHook>(test::dll().module, dll, name, reinterpret_cast<void*>(replacement));
        original = reinterpret_cast<F>(h->original());
        hooks.push_back(std::move(h));
    }
};

WatchedPlatform::WatchedPlatform() : hooks_(std::make_unique<Hooks>()) {
    // A second watcher is reported but still takes over the pointer.
    if (watched != nullptr) ADD_FAILURE() << "the platform is watched twice";
    // Set before any import is patched, so no hooked call can find it null.
    watched = &hooks_->calls;
    hooks_->hook("KERNEL32.dll", "HeapAlloc", &hookHeapAlloc, real.heapAlloc);
    hooks_->hook("KERNEL32.dll", "HeapFree", &hookHeapFree, real.heapFree);
    hooks_->hook("KERNEL32.dll", "HeapReAlloc", &hookHeapReAlloc, real.heapReAlloc);
    hooks_->hook("KERNEL32.dll", "CreateFileW", &hookCreateFile, real.createFile);
    hooks_->hook("KERNEL32.dll", "GetFileSizeEx", &hookGetFileSize, real.getFileSize);
    hooks_->hook("KERNEL32.dll", "CreateFileMappingW", &hookCreateFileMapping, real.createFileMapping);
    hooks_->hook("KERNEL32.dll", "MapViewOfFile", &hookMapViewOfFile, real.mapViewOfFile);
    hooks_->hook("KERNEL32.dll", "UnmapViewOfFile", &hookUnmapViewOfFile, real.unmapViewOfFile);
    hooks_->hook("KERNEL32.dll", "CloseHandle", &hookCloseHandle, real.closeHandle);
    hooks_->hook("GDI32.dll", "CreateDIBSection", &hookCreateDIBSection, real.createDIBSection);
}

WatchedPlatform::~WatchedPlatform() {
    // The pointer stays valid until the hook objects are destroyed.
    hooks_->hooks.clear();
    watched = nullptr;
}

PlatformCalls& WatchedPlatform::calls() { return hooks_->calls; }

// Handle values and view addresses are reused once given back, so each value
// is judged by how often it was obtained against how often it was given back.
std::vector<HANDLE> PlatformCalls::handlesLeftOpen() const {
    // Mappings plus successful file opens make up everything obtained.
    std::vector<HANDLE> opened = mappings;
    for (const FileOpen& f : fileOpens) {
        if (f.result != INVALID_HANDLE_VALUE) opened.push_back(f.result);
    }
    std::vector<HANDLE> open;
    for (HANDLE h : opened) {
        // Example: a value obtained twice and closed once is listed, but only once, because the
        // last test keeps duplicates out.
        if (countOf(opened, h) != countOf(closedHandles, h) && countOf(open, h) == 0) open.push_back(h);
    }
    return open;
}

std::vector<const void*> PlatformCalls::viewsLeftMapped() const {
    std::vector<const void*> left;
    for (const void* v : views) {
        // A view mapped more often than it was unmapped is listed once.
        if (countOf(views, v) > countOf(unmappedViews, v) && countOf(left, v) == 0) left.push_back(v);
    }
    return left;
}

bool PlatformCalls::anyViewUnmappedTwice() const {
    // This also catches a view unmapped that was never mapped at all.
    return std::any_of(unmappedViews.begin(), unmappedViews.end(),
                       [this](const void* v) { return countOf(unmappedViews, v) > countOf(views, v); });
}

std::size_t PlatformCalls::blocksNotFreed() const {
    auto blocksOf = [](const std::vector<HeapCall>& calls) {
        std::vector<const void*> blocks;
        for (const HeapCall& c : calls) blocks.push_back(c.block);
        return blocks;
    };
    const std::vector<const void*> obtained = blocksOf(allocations);
    const std::vector<const void*> given = blocksOf(frees);
    std::size_t left = 0;
    // Counted per occurrence, not per address. A block obtained twice and freed once adds 2,
    // because each of its two occurrences finds more obtained than given.
    for (const void* block : obtained) {
        if (countOf(obtained, block) > countOf(given, block)) ++left;
    }
    return left;
}

bool PlatformCalls::allHeapCallsPlain() const {
    // Plain means the process heap with flags of zero, for allocations and frees alike. With no
    // calls recorded, the result is true.
    const HANDLE heap = GetProcessHeap();
    auto plain = [heap](const HeapCall& c) { return c.heap == heap && c.flags == 0; };
    return std::all_of(allocations.begin(), allocations.end(), plain) && std::all_of(frees.begin(), frees.end(), plain);
}

}  // namespace vantrel::test
