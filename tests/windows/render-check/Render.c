/*
 * Drives the registered thumbnail handler the way the Shell does. The handler is created through
 * COM, given a picture through its file or stream initialiser, and asked for a 256-pixel
 * thumbnail. The resulting bitmap's size and an FNV-1a checksum of its pixels go into a Rendering.
 * renderFile and renderStream share render, which takes an IID and a matching Initialise function.
 * render clears the Rendering first and stops at the first failing step, so the fields after that
 * step stay zero. streamOver builds the in-memory stream that both renderStream and the WIC decode
 * read.
 */
#include "Render.h"

#include "Output.h"

/* The handler's class and the interfaces asked of it (no uuid library here). */
static const CLSID handlerClass = {0xED61F10D, 0x555F, 0x4513, {0x84, 0x99, 0x57, 0xB9, 0x01, 0xD9, 0x89, 0x85}};
static const IID iidThumbnailProvider = {0xE357FCCD, 0xA995, 0x4576, {0xB0, 0x1F, 0x23, 0x46, 0x30, 0x15, 0x4E, 0x96}};
static const IID iidInitializeWithFile = {0xB7D14566, 0x0509, 0x4CCE, {0xA7, 0x1F, 0x0A, 0x55, 0x42, 0x33, 0xBD, 0x9B}};
static const IID iidInitializeWithStream = {0xB824B49D, 0x22AC, 0x4161, {0xAC, 0x8A, 0x99, 0x16, 0xE8, 0xFA, 0x3F, 0x7F}};

/* The size the Shell asks for in its large views. */
enum { requestedSize = 256 };

static HRESULT createHandler(IThumbnailProvider** provider) {
    *provider = NULL;
    /* *provider is cleared first, so callers see NULL whatever CoCreateInstance leaves on failure. */
    return CoCreateInstance(&handlerClass, NULL, CLSCTX_INPROC_SERVER, &iidThumbnailProvider, (void**)provider);
}

unsigned long long fnv1a(const unsigned char* bytes, SIZE_T count) {
    /* The standard 64-bit FNV-1a offset basis and prime; each byte is XORed in before the
       multiply. */
    unsigned long long hash = 0xcbf29ce484222325ULL;
    for (SIZE_T i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

static void describeBitmap(HBITMAP bitmap, Rendering* r) {
    DIBSECTION section;
    /* GetObjectW fills a whole DIBSECTION only for DIB sections, so a plain bitmap, or one without
       reachable bits, is reported as not a DIB section. */
    r->dibSection = GetObjectW(bitmap, (int)sizeof section, &section) == (int)sizeof section &&
                    section.dsBm.bmBits != NULL && section.dsBm.bmWidthBytes >= 0;
    if (!r->dibSection) return;
    r->width = section.dsBm.bmWidth;
    /* A negative height marks a top-down DIB; the row count is the absolute value either way. */
    r->height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight;
    r->bitsPerPixel = section.dsBm.bmBitsPixel;
    /* The checksum covers whole rows including their padding, bmWidthBytes times the row count. */
    r->checksum = fnv1a(section.dsBm.bmBits, (SIZE_T)section.dsBm.bmWidthBytes * (SIZE_T)r->height);
}

static void thumbnail(IThumbnailProvider* provider, Rendering* r) {
    HBITMAP bitmap = NULL;
    r->thumbnail = IThumbnailProvider_GetThumbnail(provider, requestedSize, &bitmap, &r->alpha);
    if (SUCCEEDED(r->thumbnail) && bitmap != NULL) describeBitmap(bitmap, r);
    /* The bitmap belongs to the caller of GetThumbnail, so it is deleted even when the call
       reported failure. */
    if (bitmap != NULL) DeleteObject(bitmap);
}

static void clear(Rendering* r) {
    Rendering empty = {0};
    *r = empty;
}

/* A handler is created only to ask for the interface and is then released. The HRESULT of that
   query is what probeStreams tells apart: S_OK, E_NOINTERFACE or anything else. */
HRESULT streamInitialiserOffered(void) {
    IThumbnailProvider* provider = NULL;
    HRESULT hr = createHandler(&provider);
    if (FAILED(hr)) return hr;
    IInitializeWithStream* init = NULL;
    hr = IThumbnailProvider_QueryInterface(provider, &iidInitializeWithStream, (void**)&init);
    if (SUCCEEDED(hr)) IInitializeWithStream_Release(init);
    IThumbnailProvider_Release(provider);
    return hr;
}

/* Hands the picture to the handler through one of its initialisers. */
typedef HRESULT (*Initialise)(IUnknown* initialiser, const void* picture);

static HRESULT initialiseFile(IUnknown* initialiser, const void* path) {
    return IInitializeWithFile_Initialize((IInitializeWithFile*)initialiser, path, STGM_READ);
}

static HRESULT initialiseStream(IUnknown* initialiser, const void* stream) {
    return IInitializeWithStream_Initialize((IInitializeWithStream*)initialiser, (IStream*)stream, STGM_READ);
}

static void render(const IID* iid, Initialise initialise, const void* picture, Rendering* r) {
    clear(r);
    IThumbnailProvider* provider = NULL;
    r->create = createHandler(&provider);
    if (FAILED(r->create)) return;
    IUnknown* initialiser = NULL;
    /* r->initialize first holds the interface query and is then overwritten by the initialiser's
       own result, so a missing interface and a refused picture show in the same field. */
    r->initialize = IThumbnailProvider_QueryInterface(provider, iid, (void**)&initialiser);
    if (SUCCEEDED(r->initialize)) {
        r->initialize = initialise(initialiser, picture);
        IUnknown_Release(initialiser);
    }
    if (SUCCEEDED(r->initialize)) thumbnail(provider, r);
    IThumbnailProvider_Release(provider);
}

void renderFile(const wchar_t* path, Rendering* r) { render(&iidInitializeWithFile, initialiseFile, path, r); }

HRESULT streamOver(const FileBytes* file, IStream** stream) {
    HRESULT hr = CreateStreamOnHGlobal(NULL, TRUE, stream);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    /* IStream_Write takes a ULONG count, so bytes past 4 GiB cannot be written in one call and are
       refused. */
    if (file->size > 0xFFFFFFFF) hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && file->size != 0) hr = IStream_Write(*stream, file->bytes, (ULONG)file->size, &written);
    if (SUCCEEDED(hr) && written != file->size) hr = E_FAIL;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    /* The write leaves the position at the end, and readers start from the current position, so
       the stream is rewound to byte 0. */
    if (SUCCEEDED(hr)) hr = IStream_Seek(*stream, start, STREAM_SEEK_SET, NULL);
    /* On any failure the half-made stream is released and *stream set to NULL, so callers own a
       stream only when S_OK comes back. */
    if (FAILED(hr)) {
        IStream_Release(*stream);
        *stream = NULL;
    }
    return hr;
}

BOOL renderStream(const FileBytes* file, Rendering* r) {
    IStream* stream = NULL;
    if (FAILED(streamOver(file, &stream))) {
        /* Clearing keeps stale results from an earlier rendering out of r when no stream could be
           made. */
        clear(r);
        errText("vantrel-render-check: cannot make a stream of the picture's bytes\n");
        return FALSE;
    }
    render(&iidInitializeWithStream, initialiseStream, stream, r);
    /* Only this function's own reference is dropped here; the handler was released inside render. */
    IStream_Release(stream);
    return TRUE;
}
