/*
 * Turns the handler's HBITMAP into a PNG file through WIC. prepare chains a WIC bitmap, a scaler
 * when needed and a format converter inside a Pipeline. writePng encodes the converter's output to
 * a side file, then renames it over the target. The Pipeline owns the factory and every stage, so
 * the chain lives until encoding is done. savePng runs both steps and reports the size written;
 * fitInside decides whether scaling happens at all.
 */
#include "WicPng.h"

#include <objbase.h>
#include <wincodec.h>

#include "ComRef.h"

namespace vantrel::host {
namespace {

// Each stage reads lazily from the one before, so all are kept together until the encoder has
// pulled its pixels.
struct Pipeline {
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICBitmap> bitmap;
    ComRef<IWICBitmapScaler> scaler;
    ComRef<IWICFormatConverter> converter;
    WICPixelFormatGUID format{};  // what the converter hands the encoder
    PixelSize size;
};

// The handler's bitmap as WIC sees it, scaled when it is larger than edge,
// converted to straight BGRA (or BGR for an opaque bitmap).
CallResult prepare(const ShellBitmap& thumbnail, UINT edge, Pipeline& p) {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  p.factory.putVoid());
    if (FAILED(hr)) return {hr, L"CoCreateInstance(WICImagingFactory)"};
    // For WTSAT_RGB the alpha byte is ignored and the output is 24-bit BGR. Every other alpha type
    // is read as premultiplied alpha.
    const bool opaque = thumbnail.alpha == WTSAT_RGB;
    hr = p.factory->CreateBitmapFromHBITMAP(thumbnail.bitmap, nullptr,
                                            opaque ? WICBitmapIgnoreAlpha : WICBitmapUsePremultipliedAlpha,
                                            p.bitmap.put());
    if (FAILED(hr)) return {hr, L"IWICImagingFactory::CreateBitmapFromHBITMAP"};
    PixelSize full;
    hr = p.bitmap->GetSize(&full.width, &full.height);
    if (FAILED(hr)) return {hr, L"IWICBitmap::GetSize"};
    p.size = fitInside(full, edge);
    IWICBitmapSource* source = p.bitmap.get();
    // A scaler is made only when fitInside shrank the size. An edge of 0, or a bitmap already
    // within edge, goes straight to the converter.
    if (p.size.width != full.width || p.size.height != full.height) {
        hr = p.factory->CreateBitmapScaler(p.scaler.put());
        if (SUCCEEDED(hr)) hr = p.scaler->Initialize(source, p.size.width, p.size.height, WICBitmapInterpolationModeFant);
        if (FAILED(hr)) return {hr, L"IWICBitmapScaler::Initialize"};
        source = p.scaler.get();
    }
    // 32bppBGRA is WIC's straight-alpha format, so converting into it undoes the
    // premultiplication.
    p.format = opaque ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
    hr = p.factory->CreateFormatConverter(p.converter.put());
    if (SUCCEEDED(hr)) {
        hr = p.converter->Initialize(source, p.format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom);
    }
    if (FAILED(hr)) return {hr, L"IWICFormatConverter::Initialize"};
    return {};
}

CallResult writePngFile(IWICImagingFactory* factory, IWICBitmapSource* source, const WICPixelFormatGUID& pixelFormat,
                        PixelSize size, const std::wstring& path) {
    ComRef<IWICStream> stream;
    HRESULT hr = factory->CreateStream(stream.put());
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (FAILED(hr)) return {hr, L"IWICStream::InitializeFromFilename"};
    ComRef<IWICBitmapEncoder> encoder;
    hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    if (FAILED(hr)) return {hr, L"IWICBitmapEncoder::Initialize"};
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    hr = encoder->CreateNewFrame(frame.put(), options.put());
    if (SUCCEEDED(hr)) hr = frame->Initialize(options.get());
    if (SUCCEEDED(hr)) hr = frame->SetSize(size.width, size.height);
    // SetPixelFormat may replace the format with the nearest one the encoder supports. It gets a
    // copy, so the result can be compared with what the converter delivers.
    WICPixelFormatGUID format = pixelFormat;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (FAILED(hr)) return {hr, L"IWICBitmapFrameEncode::Initialize"};
    if (!IsEqualGUID(format, pixelFormat)) return {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT, L"IWICBitmapFrameEncode::SetPixelFormat"};
    hr = frame->WriteSource(source, nullptr);
    if (FAILED(hr)) return {hr, L"IWICBitmapFrameEncode::WriteSource"};
    // The frame is committed before the encoder, so the encoder has a finished frame when it
    // writes the file.
    hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    if (FAILED(hr)) return {hr, L"IWICBitmapEncoder::Commit"};
    return {};
}

}  // namespace

CallResult writePng(IWICImagingFactory* factory, IWICBitmapSource* source, const WICPixelFormatGUID& pixelFormat,
                    PixelSize size, const std::wstring& path) {
    // For example, C:\out\a.png is first written as C:\out\a.png.partial.
    const std::wstring temporary = path + L".partial";
    // Every stream and encoder reference is gone once writePngFile returns.
    CallResult result = writePngFile(factory, source, pixelFormat, size, temporary);
    if (SUCCEEDED(result.status) && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        result = {HRESULT_FROM_WIN32(GetLastError()), L"MoveFileEx"};
    }
    // The side file is removed after any failure, including a failed rename.
    if (FAILED(result.status)) DeleteFileW(temporary.c_str());
    return result;
}

PixelSize fitInside(PixelSize size, UINT edge) {
    const UINT longer = size.width > size.height ? size.width : size.height;
    if (edge == 0 || longer <= edge) return size;
    auto scaled = [&](UINT side) {
        // Adding half of longer rounds to nearest, and the 64-bit product cannot overflow.
        // Example: 640x480 at edge 256 gives (640·256+320)/640 = 256 and (480·256+320)/640 = 192.
        const unsigned long long value = (static_cast<unsigned long long>(side) * edge + longer / 2) / longer;
        // A very thin picture could round to 0. For example, 10000x1 at edge 256 gives
        // (256+5000)/10000 = 0, which is raised to 1.
        return value == 0 ? 1u : static_cast<UINT>(value);
    };
    return {scaled(size.width), scaled(size.height)};
}

CallResult savePng(const ShellBitmap& thumbnail, UINT edge, const std::wstring& path, PixelSize& written) {
    Pipeline pipeline;
    CallResult result = prepare(thumbnail, edge, pipeline);
    if (FAILED(result.status)) return result;
    result = writePng(pipeline.factory.get(), pipeline.converter.get(), pipeline.format, pipeline.size, path);
    if (FAILED(result.status)) return result;
    // written is set only once the PNG is in place.
    written = pipeline.size;
    return result;
}

}  // namespace vantrel::host
