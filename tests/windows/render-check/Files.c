/*
 * Reads whole files into the process heap and splits a list's bytes into lines. readWholeFile
 * pairs with freeFileBytes, which is safe to call on a FileBytes that readWholeFile has just
 * cleared. nextLine walks a cursor over bytes the caller owns and copies nothing.
 */
#include "Files.h"

#include "Output.h"

static BOOL readFailed(const wchar_t* path, const char* what) {
    errText("vantrel-render-check: ");
    errWide(path);
    errText(what);
    return FALSE;
}

static BOOL readAll(HANDLE handle, unsigned char* to, SIZE_T size) {
    while (size != 0) {
        /* ReadFile takes a DWORD count, so reads are made in pieces of at most 0x10000000 bytes. */
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : (DWORD)size;
        DWORD got = 0;
        /* A read that returns zero bytes means the file ended early, and is treated as a failure. */
        if (!ReadFile(handle, to, chunk, &got, NULL) || got == 0) return FALSE;
        to += got;
        size -= got;
    }
    return TRUE;
}

BOOL readWholeFile(const wchar_t* path, FileBytes* file) {
    file->bytes = NULL;
    file->size = 0;
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return readFailed(path, ": cannot open\n");
    LARGE_INTEGER size;
    /* Files above 0x40000000 bytes (1 GiB) are refused. An empty file is not read at all and is
       returned with bytes NULL and size 0. */
    BOOL ok = GetFileSizeEx(handle, &size) && size.QuadPart >= 0 && size.QuadPart <= 0x40000000;
    if (ok && size.QuadPart != 0) {
        file->size = (SIZE_T)size.QuadPart;
        file->bytes = HeapAlloc(GetProcessHeap(), 0, file->size);
        ok = file->bytes != NULL && readAll(handle, file->bytes, file->size);
    }
    CloseHandle(handle);
    if (!ok) {
        freeFileBytes(file);
        return readFailed(path, ": cannot read (or larger than 1 GiB)\n");
    }
    return TRUE;
}

void freeFileBytes(FileBytes* file) {
    if (file->bytes != NULL) HeapFree(GetProcessHeap(), 0, file->bytes);
    file->bytes = NULL;
    file->size = 0;
}

/* For "a\r\nb", the first call gives "a" (length 1) and leaves the cursor on 'b'; the second gives
   "b" and moves the cursor to end; the third returns FALSE. Empty lines come back with length 0. */
BOOL nextLine(const char** cursor, const char* end, const char** line, DWORD* length) {
    const char* at = *cursor;
    if (at >= end) return FALSE;
    const char* stop = at;
    while (stop < end && *stop != '\n') ++stop;
    *cursor = stop < end ? stop + 1 : stop;
    /* Only the last '\r' before the newline is dropped, so CRLF and LF lists read the same. */
    if (stop > at && stop[-1] == '\r') --stop;
    *line = at;
    *length = (DWORD)(stop - at);
    return TRUE;
}
