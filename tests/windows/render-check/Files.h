/* Whole files read into the process heap, and the lines of a picture list. */
#pragma once

#include <windows.h>

typedef struct {
    unsigned char* bytes; /* NULL for an empty file */
    SIZE_T size;
} FileBytes;

/* Reads the whole file; FALSE (and says why on standard error) when it
   cannot be opened or read. */
BOOL readWholeFile(const wchar_t* path, FileBytes* file);
void freeFileBytes(FileBytes* file);

/* The next line of the list at *cursor (before end), without its line end,
   and the cursor moved past it; FALSE at the end of the list. */
BOOL nextLine(const char** cursor, const char* end, const char** line, DWORD* length);
