/* vantrel-render-check LIST: renders every picture named in LIST (one
   Windows path a line, UTF-8) through the registered thumbnail handler and
   prints, per picture, the HRESULTs, the bitmap's size and a checksum of its
   pixels, then the same of WIC's decode of it, then DllCanUnloadNow. Built for x64 and ARM64 without any runtime
   library, so that the two outputs can be compared line for line.
   Exit status: 0 every picture went through the handler (whatever it
   answered), 1 the class could not be created, a file could not be read or
   the DLL stayed busy, 2 a usage error. */
#include "Decode.h"
#include "Files.h"
#include "Output.h"
#include "Render.h"

#include <shellapi.h>

static BOOL failed;

static void outResult(HRESULT hr) { outHex32((unsigned long)hr); }

static void printRendering(const char* name, DWORD nameLength, const char* how, const Rendering* r) {
    outBytes(name, nameLength);
    outText(how);
    if (FAILED(r->create)) {
        outText(" CoCreateInstance ");
        outResult(r->create);
        failed = TRUE;
    } else {
        outText(" init ");
        outResult(r->initialize);
    }
    if (SUCCEEDED(r->initialize)) {
        outText(" thumbnail ");
        outResult(r->thumbnail);
    }
    if (SUCCEEDED(r->initialize) && SUCCEEDED(r->thumbnail)) {
        if (!r->dibSection) {
            outText(" not a DIB section");
            failed = TRUE;
        } else {
            outText(" ");
            outDecimal((unsigned long)r->width);
            outText("x");
            outDecimal((unsigned long)r->height);
            outText("x");
            outDecimal(r->bitsPerPixel);
            outText(" alpha ");
            outDecimal((unsigned long)r->alpha);
            outText(" fnv ");
            outHex64(r->checksum);
        }
    }
    outText("\n");
}

static void printDecoding(const char* name, DWORD nameLength, const Decoding* d) {
    outBytes(name, nameLength);
    outText(" wic: factory ");
    outResult(d->factory);
    if (SUCCEEDED(d->factory)) {
        outText(" decoder ");
        outResult(d->decoder);
    }
    if (SUCCEEDED(d->factory) && SUCCEEDED(d->decoder)) {
        outText(d->vantrel ? " vantrel" : " another");
        outText(" frame ");
        outResult(d->pixels);
    }
    if (SUCCEEDED(d->factory) && SUCCEEDED(d->decoder) && SUCCEEDED(d->pixels)) {
        outText(" ");
        outDecimal(d->width);
        outText("x");
        outDecimal(d->height);
        outText(d->bgra ? " bgra fnv " : " not bgra");
        if (d->bgra) outHex64(d->checksum);
    }
    outText("\n");
}

/* The file name at the end of a listed path, for the output. */
static DWORD nameStart(const char* line, DWORD length) {
    DWORD start = 0;
    for (DWORD i = 0; i < length; ++i) {
        if (line[i] == '\\' || line[i] == '/') start = i + 1;
    }
    return start;
}

static BOOL renderListed(const char* line, DWORD length, BOOL withStream) {
    static wchar_t path[4096];
    const int n = length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, (int)length, path, 4095);
    if (n <= 0) {
        errText("vantrel-render-check: a listed path is not UTF-8 or longer than 4095 characters\n");
        return FALSE;
    }
    path[n] = L'\0';
    const DWORD start = nameStart(line, length);
    Rendering rendering;
    renderFile(path, &rendering);
    printRendering(line + start, length - start, " file:", &rendering);
    FileBytes bytes;
    if (!readWholeFile(path, &bytes)) return FALSE;
    BOOL made = !withStream || renderStream(&bytes, &rendering);
    if (made && withStream) printRendering(line + start, length - start, " stream:", &rendering);
    Decoding decoding;
    made = made && decodeThroughWic(&bytes, &decoding);
    if (made) printDecoding(line + start, length - start, &decoding);
    freeFileBytes(&bytes);
    return made;
}

/* Whether pictures also go through streams: yes when the DLL offers the
   stream initialiser, no when it answers E_NOINTERFACE; anything else fails. */
static BOOL probeStreams(BOOL* withStream) {
    const HRESULT hr = streamInitialiserOffered();
    *withStream = hr == S_OK;
    outText("IInitializeWithStream: ");
    if (hr == S_OK) {
        outText("offered; each picture through a file and through a stream\n");
    } else if (hr == E_NOINTERFACE) {
        outText("not offered (E_NOINTERFACE); each picture through a file only\n");
    } else {
        outResult(hr);
        outText("\n");
    }
    return hr == S_OK || hr == E_NOINTERFACE;
}

static void reportUnload(void) {
    typedef HRESULT(STDAPICALLTYPE * CanUnloadNow)(void);
    outText("DllCanUnloadNow: ");
    HMODULE module = GetModuleHandleW(L"Vantrel.dll");
    FARPROC found = module != NULL ? GetProcAddress(module, "DllCanUnloadNow") : NULL;
    if (found == NULL) {
        outText("Vantrel.dll is not loaded or has no DllCanUnloadNow\n");
        failed = TRUE;
        return;
    }
    const HRESULT hr = ((CanUnloadNow)(void (*)(void))found)();
    outResult(hr);
    outText("\n");
    if (hr != S_OK) failed = TRUE;
}

static BOOL renderList(const FileBytes* list) {
    BOOL withStream = FALSE;
    if (!probeStreams(&withStream)) return FALSE;
    const char* cursor = (const char*)list->bytes;
    const char* end = cursor + list->size;
    const char* line = NULL;
    DWORD length = 0;
    unsigned long pictures = 0;
    while (nextLine(&cursor, end, &line, &length)) {
        if (length == 0) continue;
        if (!renderListed(line, length, withStream)) return FALSE;
        ++pictures;
    }
    outText("pictures: ");
    outDecimal(pictures);
    outText("\n");
    reportUnload();
    return TRUE;
}

static UINT run(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc != 2) {
        errText("usage: vantrel-render-check LIST\n"
                "LIST names one picture a line; each is rendered through the registered handler.\n");
        return 2;
    }
    FileBytes list;
    BOOL ok = readWholeFile(argv[1], &list);
    LocalFree(argv);
    if (ok) {
        ok = SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
        if (!ok) errText("vantrel-render-check: CoInitializeEx failed\n");
    }
    if (ok) {
        ok = renderList(&list);
        CoUninitialize();
    }
    freeFileBytes(&list);
    ok = outFlush() && ok;
    return ok && !failed ? 0 : 1;
}

/* The entry point (no runtime library to call a main function). */
void WINAPI renderCheckStart(void);
void WINAPI renderCheckStart(void) { ExitProcess(run()); }
