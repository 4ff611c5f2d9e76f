/* The two memory routines a compiler may call for copies and fills, which a
   program without a runtime library must bring itself. Built with
   -fno-builtin, so that these loops are not turned back into such calls. */
#include <stddef.h>

void* memcpy(void* to, const void* from, size_t count);
void* memset(void* to, int value, size_t count);

void* memcpy(void* to, const void* from, size_t count) {
    unsigned char* d = to;
    const unsigned char* s = from;
    while (count-- != 0) *d++ = *s++;
    return to;
}

void* memset(void* to, int value, size_t count) {
    unsigned char* d = to;
    while (count-- != 0) *d++ = (unsigned char)value;
    return to;
}
