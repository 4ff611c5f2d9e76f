// The plugin object Qt finds in plugins/imageformats: which formats it reads
// and a handler for each picture.
#pragma once

#include <QImageIOPlugin>

namespace vantrel::qt {

class IffPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "vantrel.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace vantrel::qt
