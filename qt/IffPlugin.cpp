/*
 * Tells Qt which formats this plugin reads, by name or, when no name is given, by the device's
 * first bytes, and creates an IffHandler per picture.
 */
#include "qt/IffPlugin.h"

#include "qt/IffHandler.h"

namespace vantrel::qt {
namespace {

bool isOurFormat(const QByteArray& format) {
    const QByteArray key = format.toLower();
    return key == "iff" || key == "ilbm" || key == "lbm" || key == "acbm";
}

}  // namespace

QImageIOPlugin::Capabilities IffPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    if (isOurFormat(format)) return CanRead;
    // Only an unnamed format with a readable device is sniffed.
    if (!format.isEmpty() || device == nullptr || !device->isReadable()) return {};
    return IffHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* IffPlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new IffHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("iff") : format);
    return handler;
}

}  // namespace vantrel::qt
