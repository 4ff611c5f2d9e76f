/* Buffered standard output and unbuffered standard error, with the few
   number formats the render check prints, for a program without a C
   runtime. Lines end in "\n" alone, so the outputs of two runs compare
   byte for byte. */
#pragma once

#include <windows.h>

void outText(const char* text);
void outBytes(const char* bytes, DWORD count);
void outDecimal(unsigned long value);
void outHex32(unsigned long value);   /* 0x and 8 digits */
void outHex64(unsigned long long value); /* 16 digits */
/* Writes what is buffered; FALSE when standard output refused it. */
BOOL outFlush(void);

void errText(const char* text);
void errWide(const wchar_t* text);
