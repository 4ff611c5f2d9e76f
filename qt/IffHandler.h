// Reads one Amiga IFF picture for QImageReader: the device's bytes are read
// once, the size comes from the header without decoding, and read() decodes
// into a QImage, scaled smoothly when a scaled size is asked for.
#pragma once

#include <QImageIOHandler>
#include <QSize>
#include <cstdint>
#include <vector>

#include "iff/ImageInfo.h"

namespace vantrel::qt {

class IffHandler : public QImageIOHandler {
public:
    // True when the device's next bytes start a "FORM" of a picture type;
    // reads nothing from it.
    static bool canRead(QIODevice* device);

    bool canRead() const override;
    bool read(QImage* image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;

private:
    enum class State { Unread, Parsed, Failed };

    // Reads and parses the device on first use; false when it holds no picture.
    bool load() const;
    bool decode(QImage& image) const;
    void warn(const std::string& problem) const;

    // Filled on first use, by option() too, which Qt declares const.
    mutable State state_ = State::Unread;
    mutable std::vector<std::uint8_t> bytes_;
    mutable ImageInfo info_{};
    QSize scaledSize_;
};

}  // namespace vantrel::qt
