/*
 * Finds the folder this program runs from, derives the paths of the package's files beside it, and
 * adds up their sizes on disk for the installed-size figure.
 */
#include "InstallFolder.h"

namespace vantrel::setup {
namespace {

std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A return equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats; e.g. 260 slots for a 300-character path return 260, then 520 slots
        // fit. A failing call returns 0 and yields an empty path.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

ULONGLONG fileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

InstallFolder programFolder() {
    InstallFolder install;
    install.setupExe = programPath();
    install.folder = install.setupExe.substr(0, install.setupExe.find_last_of(L"\\/"));
    install.dll = install.folder + L"\\Vantrel.dll";
    install.codecDll = install.folder + L"\\VantrelCodec.dll";
    return install;
}

DWORD installedKilobytes(const InstallFolder& install) {
    const ULONGLONG bytes =
        fileBytes(install.dll) + fileBytes(install.codecDll) + fileBytes(install.setupExe) +
        fileBytes(install.folder + L"\\README.txt");
    // Adds 1023 before dividing so any part of a kilobyte counts as a whole one: 1025 bytes give 2
    // KB. A file that is missing adds 0 bytes.
    return static_cast<DWORD>((bytes + 1023) / 1024);
}

}  // namespace vantrel::setup
