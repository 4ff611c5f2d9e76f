// vantrel_qtN_probe PNGDIR PICTURE...: reads each picture through the Qt image
// plugins installed on the system, as a Qt program does, by content and by
// MIME type, and holds it to PNGDIR/NAME-convert.png (what vantrel convert
// wrote). "--absent PICTURE" checks instead that no plugin reads it.
// Prints one line per failure and a summary; exits 1 on any failure.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstdio>

namespace {

// Counts every fail() call over all pictures; main turns any nonzero count into exit status 1.
int failures = 0;

// Reports and keeps going, so one run lists every problem. Since it returns void, callers can
// write "return fail(...)" to stop checking the current picture.
void fail(const QString& what) {
    std::printf("FAIL: %s\n", qUtf8Printable(what));
    ++failures;
}

// Reads from memory, so no file name or suffix can steer the choice of plugin. With an empty
// format, QImageReader picks the plugin by content.
QImage readFrom(const QByteArray& bytes, const QByteArray& format) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

QByteArray mimeFormat(const QByteArray& bytes) {
    // Bytes 8 to 11 hold the FORM type. A file shorter than 12 bytes gives a shorter slice, which
    // never equals "ACBM", so it is looked up as ILBM.
    const QByteArray mime = bytes.mid(8, 4) == "ACBM" ? "image/x-acbm" : "image/x-ilbm";
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mime);
    return formats.isEmpty() ? QByteArray() : formats.first();
}

void check(const QString& pngDir, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(path + QStringLiteral(": cannot read"));
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).completeBaseName();
    // Both sides are brought to ARGB32, so a plugin that gives RGB32 still compares equal pixel
    // for pixel.
    const QImage expected = QImage(pngDir + QLatin1Char('/') + name + QStringLiteral("-convert.png"))
                                .convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull()) return fail(name + QStringLiteral(": no PNG from vantrel convert"));
    QBuffer sized;
    sized.setData(bytes);
    sized.open(QIODevice::ReadOnly);
    // size() runs on its own buffer, before any decoding, and must already give the expected size.
    if (QImageReader(&sized).size() != expected.size()) fail(name + QStringLiteral(": size() differs"));
    const QByteArray byMime = mimeFormat(bytes);
    // When no format is found, byMime stays empty and the MIME read below falls back to detection
    // by content.
    if (byMime.isEmpty()) fail(name + QStringLiteral(": no format for its MIME type"));
    const QImage byContent = readFrom(bytes, QByteArray());
    if (byContent.convertToFormat(QImage::Format_ARGB32) != expected)
        fail(name + QStringLiteral(": read by content differs from vantrel convert's"));
    if (readFrom(bytes, byMime).convertToFormat(QImage::Format_ARGB32) != expected)
        fail(name + QStringLiteral(": read by MIME type differs from vantrel convert's"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Drops the program name; arguments() needs the application object made above.
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--absent")) {
        QFile file(args[1]);
        file.open(QIODevice::ReadOnly);
        // The picture counts as read if any installed plugin gives a non-null image for it.
        const bool read = !readFrom(file.readAll(), QByteArray()).isNull();
        const bool listed = QImageReader::supportedImageFormats().contains("acbm");
        std::printf("Qt %s: the picture %s, acbm %s\n", qVersion(), read ? "is read" : "is not read",
                    listed ? "is listed" : "is not listed");
        // Exits 1 when the picture is read or "acbm" is still listed, and 0 only when both are
        // gone.
        return read || listed ? 1 : 0;
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s PNGDIR PICTURE... | --absent PICTURE\n", argv[0]);
        return 2;
    }
    // args[0] is PNGDIR; every later argument is a picture checked against
    // PNGDIR/NAME-convert.png.
    for (int i = 1; i < args.size(); ++i) check(args[0], args[i]);
    std::printf("Qt %s: %d pictures read by content and by MIME type, %d failures\n", qVersion(),
                int(args.size() - 1), failures);
    return failures == 0 ? 0 : 1;
}
