/*
 * The Qt image handler for IFF pictures. canRead peeks at the first 12 bytes without consuming
 * them. load reads and parses the whole device once and caches the outcome in state_, so option()
 * and read() share one parse, and info_ keeps pointing into bytes_. decode allocates a QImage at
 * the shown size and writes decoder words straight into it. Square pixels are decoded in place and
 * then flipped upright; other pictures go through a side buffer and are repeated into the image
 * top row first. read may then scale the result.
 */
#include "qt/IffHandler.h"

#include <QFileDevice>
#include <QImage>
#include <QLoggingCategory>
#include <QVariant>
#include <algorithm>
#include <new>
#include <string>

#include "decode/Decoder.h"
#include "decode/Palette.h"
#include "iff/Parser.h"
#include "iff/PixelAspect.h"
#include "picture/Aspect.h"
#include "picture/Picture.h"
#include "qt/DeviceBytes.h"

// Messages from this category show at warning level and above unless configured otherwise.
Q_LOGGING_CATEGORY(vantrelIff, "vantrel.imageformats", QtWarningMsg)

namespace vantrel::qt {
namespace {

bool isPictureHeader(const QByteArray& head) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.constData());
    return startsPictureForm(bytes, bytes + head.size());
}

QImage allocate(const QSize& size, QImage::Format format) {
    QImage image;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Honours the reader's allocation limit.
    if (!QImageIOHandler::allocateImage(size, format, &image)) return QImage();
#else
    // Before Qt 6 a failed allocation leaves a null image, which decode's isNull check catches.
    image = QImage(size, format);
#endif
    return image;
}

// The decoder writes the bottom row first; a QImage starts with the top one.
void turnUpsideDown(QImage& image) {
    const int height = image.height();
    const auto rowBytes = static_cast<std::size_t>(image.bytesPerLine());
    // Swaps row y with its mirror row; for height 5 that is 0 with 4 and 1 with 3, and row 2 stays
    // put.
    for (int y = 0; y < height / 2; ++y) {
        uchar* upper = image.scanLine(y);
        std::swap_ranges(upper, upper + rowBytes, image.scanLine(height - 1 - y));
    }
}

}  // namespace

// peek leaves the device position alone, so reading still starts at the header.
bool IffHandler::canRead(QIODevice* device) { return device != nullptr && isPictureHeader(device->peek(12)); }

bool IffHandler::canRead() const {
    // The device is probed only before loading; a parsed picture answers true without peeking.
    if (state_ == State::Unread && !canRead(device())) return false;
    if (state_ == State::Failed) return false;
    setFormat("iff");  // QImageIOHandler has a const overload for this
    return true;
}

bool IffHandler::load() const {
    // Parses at most once; every later call returns the cached outcome.
    if (state_ != State::Unread) return state_ == State::Parsed;
    // Starting as Failed means each early exit below leaves the failed state.
    state_ = State::Failed;
    std::string error;
    if (device() == nullptr) {
        error = "no device to read from";
    } else if (readDevice(*device(), bytes_, error)) {
        bytes_.shrink_to_fit();  // so that a read past the bytes is a read outside the block
        // info_ points into bytes_, which therefore stay held for as long as the picture is
        // parsed.
        if (picture::parseBytes(bytes_.data(), bytes_.data() + bytes_.size(), info_, error)) state_ = State::Parsed;
    }
    if (state_ == State::Failed) {
        warn(error);
        // A refused file's bytes are of no further use and are freed.
        std::vector<std::uint8_t>().swap(bytes_);
    }
    return state_ == State::Parsed;
}

// Into the image, its rows top first, each pixel repeated by the picture's
// pixel aspect; the image has the picture's shown size.
bool IffHandler::decode(QImage& image) const {
    const picture::ShownSize size = picture::shownSize(info_);
    if (size.width == 0 || size.height == 0) {
        warn("colour map \"CMAP\" has no entries: nothing to show");
        return false;
    }
    const QImage::Format format = provesOpaque(info_) ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    image = allocate(QSize(int(size.width), int(size.height)), format);
    // Both formats hold one 0xAARRGGBB word per pixel, as the decoder writes them.
    if (image.isNull() || std::size_t(image.bytesPerLine()) != std::size_t{size.width} * 4) {
        warn("not enough memory for the picture");
        return false;
    }
    auto* words = reinterpret_cast<std::uint32_t*>(image.bits());
    const PixelAspect aspect = pixelAspect(info_);
    if (aspect.width == 1 && aspect.height == 1) {
        // The decoder fills the image's memory bottom row first, so the rows are flipped
        // afterwards.
        decodePicture(info_, words);
        turnUpsideDown(image);
        return true;
    }
    picture::DecodedPicture stored;
    std::string error;
    try {
        if (!picture::decodeToPixels(info_, stored, error)) {
            warn(error);
            return false;
        }
    } catch (const std::bad_alloc&) {
        warn("not enough memory for the picture");
        return false;
    }
    // A positive stride of one image row writes the top picture row at the first scan line, so no
    // flip is needed. For example, 320 x 200 at aspect 2 x 1 gives a 640 x 200 image with stride
    // 640.
    picture::repeatPixels(stored.view(), aspect, words, static_cast<std::ptrdiff_t>(size.width));
    return true;
}

bool IffHandler::read(QImage* image) {
    QImage decoded;
    if (!load() || !decode(decoded)) return false;
    // Scales only to a valid, non-empty size that differs, stretching to exactly that size.
    if (scaledSize_.isValid() && !scaledSize_.isEmpty() && scaledSize_ != decoded.size())
        decoded = decoded.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed scale leaves a null image.
    if (decoded.isNull()) return false;
    *image = decoded;
    return true;
}

bool IffHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ScaledSize || option == ImageFormat;
}

QVariant IffHandler::option(ImageOption option) const {
    // Answered without loading, since it is only what the caller set.
    if (option == ScaledSize) return scaledSize_;
    // Size and format need the parse; if it fails they are empty.
    if (!load()) return QVariant();
    if (option == Size) {
        const picture::ShownSize size = picture::shownSize(info_);
        // The shown size, after the aspect, matching what decode produces.
        return QSize(int(size.width), int(size.height));
    }
    // The same choice decode makes, so the reported format matches the image.
    if (option == ImageFormat) return provesOpaque(info_) ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    return QVariant();
}

void IffHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize) scaledSize_ = value.toSize();
}

void IffHandler::warn(const std::string& problem) const {
    const auto* file = qobject_cast<const QFileDevice*>(device());
    // Names the file when the device is one, otherwise just "picture".
    const QString name = file != nullptr ? file->fileName() : QStringLiteral("picture");
    qCWarning(vantrelIff, "%s: %s", qUtf8Printable(name), problem.c_str());
}

}  // namespace vantrel::qt
