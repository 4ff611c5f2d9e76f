/* One picture through the registered thumbnail handler, the way the Shell
   asks for it: CoCreateInstance of the handler's class, the picture through
   IInitializeWithFile or IInitializeWithStream, the bitmap from
   IThumbnailProvider::GetThumbnail. */
#pragma once

#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <thumbcache.h>

#include "Files.h"

typedef struct {
    HRESULT create;     /* CoCreateInstance */
    HRESULT initialize; /* the initialiser's QueryInterface, then its Initialize */
    HRESULT thumbnail;  /* GetThumbnail */
    BOOL dibSection;    /* the bitmap is a DIB section, described below */
    LONG width;
    LONG height;        /* rows, whichever way the section runs */
    WORD bitsPerPixel;
    WTS_ALPHATYPE alpha;
    unsigned long long checksum; /* FNV-1a of the section's bytes, row after row */
} Rendering;

/* S_OK when the handler answers to IInitializeWithStream, E_NOINTERFACE when
   it does not, otherwise the error of creating it. */
HRESULT streamInitialiserOffered(void);

/* FNV-1a over the bytes, as every checksum here is made. */
unsigned long long fnv1a(const unsigned char* bytes, SIZE_T count);

/* A stream over a copy of the bytes, positioned at its start. */
HRESULT streamOver(const FileBytes* file, IStream** stream);

void renderFile(const wchar_t* path, Rendering* rendering);
/* FALSE (said on standard error) when no stream could be made of the bytes. */
BOOL renderStream(const FileBytes* file, Rendering* rendering);
