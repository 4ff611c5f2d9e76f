/*
 * Writes standard output through one 64 KiB static buffer and standard error directly, using only
 * Win32 calls. Any write that fails sets a sticky flag, which outFlush reports. All output is held
 * until outFlush, so callers must flush before the process exits.
 */
#include "Output.h"

static char buffer[65536];
static DWORD used;
static BOOL failed;

static DWORD length(const char* text) {
    DWORD n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

static void writeAll(HANDLE to, const char* bytes, DWORD count) {
    while (count != 0) {
        DWORD written = 0;
        /* A write reporting zero bytes would repeat forever, so it counts as a failure. */
        if (!WriteFile(to, bytes, count, &written, NULL) || written == 0) {
            failed = TRUE;
            return;
        }
        bytes += written;
        count -= written;
    }
}

BOOL outFlush(void) {
    writeAll(GetStdHandle(STD_OUTPUT_HANDLE), buffer, used);
    used = 0;
    return !failed;
}

void outBytes(const char* bytes, DWORD count) {
    /* The buffer is flushed when the new bytes would not fit. A piece larger than the whole buffer
       is then written directly, and anything smaller is copied in. */
    if (count > sizeof buffer - used) outFlush();
    if (count > sizeof buffer) {
        writeAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
        return;
    }
    for (DWORD i = 0; i < count; ++i) buffer[used + i] = bytes[i];
    used += count;
}

void outText(const char* text) { outBytes(text, length(text)); }

void outDecimal(unsigned long value) {
    char digits[24];
    DWORD at = sizeof digits;
    /* Digits are filled from the end backwards, so 305 is stored as '3', '0', '5'; the do-while
       makes zero print as "0". */
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    outBytes(digits + at, (DWORD)(sizeof digits - at));
}

static void hexDigits(unsigned long long value, DWORD count) {
    static const char hex[] = "0123456789abcdef";
    char digits[16];
    /* Exactly count digits are written, most significant first, with leading zeroes; count must
       not exceed 16. */
    for (DWORD i = count; i != 0; --i) {
        digits[i - 1] = hex[value & 15];
        value >>= 4;
    }
    outBytes(digits, count);
}

void outHex32(unsigned long value) {
    outText("0x");
    hexDigits(value, 8);
}

void outHex64(unsigned long long value) { hexDigits(value, 16); }

void errText(const char* text) { writeAll(GetStdHandle(STD_ERROR_HANDLE), text, length(text)); }

void errWide(const wchar_t* text) {
    char narrow[1024];
    /* A length of -1 converts the terminator too. A name that does not fit in 1024 bytes fails the
       conversion and is replaced by the placeholder. */
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, (int)sizeof narrow, NULL, NULL);
    errText(n > 0 ? narrow : "(name not shown)");
}
