// VantrelCodec.dll and WIC as the codec's tests drive them: the DLL loaded
// through its exports or the codec found through WIC's factory, pictures as
// memory streams, and what a frame should hold.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <vector>

#include "testkit/IffBuilder.h"

namespace vantrel::test {

// A new object of one of the codec's classes, from the DLL the build made,
// loaded with LoadLibraryW and kept for the process's life.
HRESULT createCodecObject(REFCLSID clsid, REFIID iid, void** object);
IWICBitmapDecoder* newDecoder();

// The codec DLL's DllCanUnloadNow, wherever the process loaded it from
// (S_OK when it is not loaded at all).
HRESULT codecCanUnloadNow();

// A stream over a copy of the bytes, at its start (SHCreateMemStream).
IStream* memoryStream(const Bytes& bytes);

// The picture as the library decodes it: straight-alpha words, top row
// first. Empty when the library rejects it or it has no pixel.
struct LibraryPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels;
};
LibraryPicture libraryPicture(const Bytes& bytes);

// Every pixel of frame 0, whole, at a tight stride.
struct FramePixels {
    HRESULT status = E_FAIL;
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;
};
FramePixels readFrame(IWICBitmapDecoder* decoder);
FramePixels readSource(IWICBitmapSource* source);

// The process heap's bytes in use, walked block by block.
std::size_t heapBytesInUse();

}  // namespace vantrel::test
