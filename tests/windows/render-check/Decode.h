/* One picture through WIC's own factory, as any WIC program opens it:
   CreateDecoderFromStream picks the decoder by content, the first frame's
   pixels are copied whole. With VantrelCodec.dll registered, Vantrel's
   decoder is the one WIC picks for Amiga pictures. */
#pragma once

#define COBJMACROS
#include <windows.h>
#include <objbase.h>

#include "Files.h"

typedef struct {
    HRESULT factory;     /* CoCreateInstance of WIC's imaging factory */
    HRESULT decoder;     /* CreateDecoderFromStream */
    BOOL vantrel;        /* the decoder's container format is Vantrel's */
    HRESULT pixels;      /* GetFrame, GetSize, GetPixelFormat, CopyPixels */
    UINT width;
    UINT height;
    BOOL bgra;           /* the frame is 32-bit BGRA, as Vantrel's decoder gives it */
    unsigned long long checksum; /* FNV-1a of the frame's rows, top first */
} Decoding;

/* FALSE (said on standard error) when no stream could be made of the bytes. */
BOOL decodeThroughWic(const FileBytes* file, Decoding* decoding);
