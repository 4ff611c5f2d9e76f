// vantrel-thumb.exe [--size N] [--file] PICTURE OUTPUT.png: renders a picture
// through the registered thumbnail handler, exactly as Explorer would ask for
// it (as a stream, or by path with --file), and saves the bitmap through WIC
// as a PNG file with straight alpha, fitted into N x N when asked.
#include "ErrorText.h"
#include "Thumbnail.h"
#include "WicPng.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vantrel::host;

// The edge asked of the handler when no --size is given.
constexpr UINT kDefaultSize = 256;

struct Arguments {
    UINT size = kDefaultSize;  // asked of the handler
    UINT edge = 0;             // the PNG fitted into edge x edge; 0 keeps the handler's size
    Handover handover = Handover::Stream;
    std::wstring picture;
    std::wstring output;
};

void printError(const std::wstring& text) { std::fwprintf(stderr, L"vantrel-thumb: %ls\n", text.c_str()); }

// Usage mistakes exit with 2, failures while rendering or saving with 1.
int usageError(const std::wstring& text) {
    printError(text);
    std::fwprintf(stderr, L"Usage: vantrel-thumb [--size N] [--file] PICTURE OUTPUT.png\n");
    return 2;
}

bool parseSize(const std::wstring& text, UINT& size) {
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
    // The empty check matters because wcstoul accepts nothing there and returns 0. The check on
    // end rejects trailing characters such as "12px". Values above 65535 are refused, including
    // anything wcstoul clamps at its maximum.
    if (text.empty() || *end != L'\0' || value == 0 || value > 65535) return false;
    size = static_cast<UINT>(value);
    return true;
}

std::wstring fullPath(const std::wstring& path) {
    // 32768 wide characters covers the longest path Windows accepts. On failure, or if the result
    // would not fit, the path is used as given.
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A length at or above the buffer size is the size needed, not a written path.
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return full;
}

bool parseArguments(int argc, wchar_t** argv, Arguments& arguments, std::wstring& error) {
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // A trailing --size has no value and falls to the unknown-option branch below.
        if (arg == L"--size" && i + 1 < argc) {
            if (!parseSize(argv[++i], arguments.size)) {
                error = L"--size wants a whole number from 1 to 65535";
                return false;
            }
            // --size both sets what the handler is asked for and turns on fitting. Without it,
            // edge stays 0 and the PNG keeps the handler's size.
            arguments.edge = arguments.size;
        } else if (arg == L"--file") {
            arguments.handover = Handover::File;
        } else if (arg.size() > 1 && arg[0] == L'-') {
            error = L"unknown option '" + arg + L"'";
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        error = L"expected a picture and an output file";
        return false;
    }
    arguments.picture = fullPath(files[0]);
    arguments.output = fullPath(files[1]);
    // Both paths are resolved first and compared without regard to case. "pic.iff" and ".\PIC.IFF"
    // in the same folder then count as one file, so the picture is never written over.
    if (CompareStringOrdinal(arguments.picture.c_str(), -1, arguments.output.c_str(), -1, TRUE) == CSTR_EQUAL) {
        error = L"the output file is the picture itself: " + arguments.picture;
        return false;
    }
    return true;
}

int render(const Arguments& arguments) {
    ShellBitmap thumbnail;
    CallResult result = renderThumbnail(arguments.picture, arguments.handover, arguments.size, thumbnail);
    if (FAILED(result.status)) {
        printError(arguments.picture + L": " + result.failedCall + L" failed: " + describe(result.status));
        // REGDB_E_CLASSNOTREG from CoCreateInstance means the handler's CLSID is not registered,
        // so the setup step is suggested.
        if (result.status == REGDB_E_CLASSNOTREG) {
            printError(L"the thumbnail handler is not registered; run 'vantrel-setup install --user' first");
        }
        return 1;
    }
    PixelSize written;
    result = savePng(thumbnail, arguments.edge, arguments.output, written);
    if (FAILED(result.status)) {
        printError(L"cannot write " + arguments.output + L": " + result.failedCall + L" failed: " +
                   describe(result.status));
        return 1;
    }
    std::fwprintf(stdout, L"%ls: %ux%u -> %ls\n", arguments.picture.c_str(), written.width, written.height,
                  arguments.output.c_str());
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Arguments arguments;
    std::wstring error;
    // Help is recognised only as the sole argument; elsewhere "-h" is an unknown option.
    if (argc == 2 && (std::wstring(argv[1]) == L"--help" || std::wstring(argv[1]) == L"-h")) {
        std::fwprintf(stdout, L"Usage: vantrel-thumb [--size N] [--file] PICTURE OUTPUT.png\n"
                              L"Renders PICTURE through the registered Vantrel thumbnail handler and saves it as PNG.\n"
                              L"The handler reads PICTURE as a stream, as Explorer hands it to an isolated handler;\n"
                              L"--file gives it the path instead, as Explorer does in process.\n"
                              L"--size N fits the thumbnail into N x N keeping its aspect, never enlarging it;\n"
                              L"without it the PNG keeps the size the handler gives.\n");
        return 0;
    }
    if (!parseArguments(argc, argv, arguments, error)) return usageError(error);
    // renderThumbnail and savePng both need COM initialised on this thread.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        printError(L"cannot initialise COM");
        return 1;
    }
    const int status = render(arguments);
    // Every COM object lives in locals of render and the functions it calls, so all are released
    // before COM is shut down.
    CoUninitialize();
    return status;
}
