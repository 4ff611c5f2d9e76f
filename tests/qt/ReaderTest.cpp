// The plugin through QImageReader, as Qt programs use it: found by content and
// by MIME type; the library's pixels (what vantrel convert writes) for every
// generated picture, the corpus and every damaged file; the size before
// decoding; scaled reads; a device larger than any picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "decode/Palette.h"
#include "iff/Parser.h"
#include "picture/Picture.h"
#include "testkit/CorpusPresence.h"
#include "testkit/DamageCases.h"
#include "testkit/AspectPictures.h"
#include "testkit/ShownPixels.h"

namespace vantrel::test {
namespace {

// What the library makes of the bytes, in true proportions, as the QImage
// the plugin must give; null when it refuses the file or has nothing to show.
QImage libraryImage(const Bytes& file) {
    ImageInfo info{};
    std::string error;
    // A refused file gives a null image, and difference() then expects the plugin to refuse as
    // well.
    if (!picture::parseBytes(file.data(), file.data() + file.size(), info, error)) return QImage();
    const ShownPixels shown = shownPixels(info);
    // A zero width means there is nothing to show, so the plugin is expected to refuse too.
    if (shown.width == 0) return QImage();
    // The format follows provesOpaque, so difference() also catches a plugin that picks RGB32 or
    // ARGB32 differently from the library.
    QImage image(int(shown.width), int(shown.height), provesOpaque(info) ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // shown.words holds one 32-bit word per pixel, with rows back to back. Row y starts at word y
    // * width: for width 3, row 1 starts at word 3 and 12 bytes are copied.
    for (std::uint32_t y = 0; y < shown.height; ++y)
        std::memcpy(image.scanLine(int(y)), shown.words.data() + std::size_t{y} * shown.width, shown.width * 4u);
    return image;
}

// Empty when the plugin gave what the library gives.
std::string difference(const QImage& expected, const QImage& actual) {
    // A null on one side only means one side refused what the other showed; the message says
    // which.
    if (expected.isNull() != actual.isNull())
        return expected.isNull() ? "read a file the library refuses" : "refused a picture the library shows";
    if (expected.isNull()) return "";
    if (expected.size() != actual.size()) return "wrong size";
    // The format's enum value is printed as a number, such as "wrong format 5".
    if (expected.format() != actual.format()) return "wrong format " + std::to_string(int(actual.format()));
    // Only width * 4 bytes per row are compared, which is the 32-bit pixels. Any padding after
    // them in a scan line is never looked at.
    for (int y = 0; y < expected.height(); ++y)
        if (std::memcmp(expected.constScanLine(y), actual.constScanLine(y), std::size_t(expected.width()) * 4) != 0)
            return "pixels differ in row " + std::to_string(y);
    return "";
}

QByteArray byteArray(const Bytes& bytes) { return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())); }

// Reads from memory, by content when format is empty.
QImage readBytes(const Bytes& bytes, const QByteArray& format = QByteArray(), QSize scaled = QSize()) {
    QByteArray data = byteArray(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A default QSize is invalid, so only callers that pass a size get a scaled read.
    if (scaled.isValid()) reader.setScaledSize(scaled);
    return reader.read();
}

std::string writeFile(const QTemporaryDir& dir, const char* name, const Bytes& bytes) {
    const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
    // The stream is a temporary that is closed and flushed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

QByteArray mimeFormat(const Bytes& file) {
    // The length check keeps memcmp inside the buffer; files shorter than 12 bytes are looked up
    // as ILBM.
    const bool acbm = file.size() >= 12 && std::memcmp(file.data() + 8, "ACBM", 4) == 0;
    const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(acbm ? "image/x-acbm" : "image/x-ilbm");
    return formats.isEmpty() ? QByteArray() : formats.first();
}

// Each stored pixel repeated by the picture's aspect; size() says the shown size.
TEST(QtPlugin, ShowsPicturesInTheirTrueProportions) {
    // Each aspect picture gives its stored grid and its factors across and down. For example, a 3
    // x 2 grid with across 2 and down 1 must come out 6 x 2.
    for (const AspectPicture& p : aspectPictures()) {
        ImageInfo info{};
        ASSERT_TRUE(parsePicture(info, p.bytes.data(), p.bytes.data() + p.bytes.size())) << p.name;
        const ShownPixels stored = storedPixels(info);
        const QImage image = readBytes(p.bytes);
        EXPECT_EQ(image.width(), int(stored.width * p.across)) << p.name;
        EXPECT_EQ(image.height(), int(stored.height * p.down)) << p.name;
        EXPECT_EQ(difference(libraryImage(p.bytes), image), "") << p.name;
        // Uses a fresh buffer and reader, so size() is asked before any decoding rather than of a
        // reader that has already read.
        QByteArray data = byteArray(p.bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(QImageReader(&buffer).size(), image.size()) << p.name;
    }
}

TEST(QtPlugin, IsFoundByContentAndByMimeType) {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // Every listed key must be offered by the plugins found.
    for (const char* key : {"iff", "ilbm", "lbm", "acbm"}) EXPECT_TRUE(formats.contains(key)) << key;
    const QList<QByteArray> mimeTypes = QImageReader::supportedMimeTypes();
    EXPECT_TRUE(mimeTypes.contains("image/x-ilbm"));
    EXPECT_TRUE(mimeTypes.contains("image/x-acbm"));
    // The ACBM MIME type must map to "acbm" alone, while the ILBM one need only contain "ilbm".
    EXPECT_EQ(QImageReader::imageFormatsForMimeType("image/x-acbm"), QList<QByteArray>{"acbm"});
    EXPECT_TRUE(QImageReader::imageFormatsForMimeType("image/x-ilbm").contains("ilbm"));

    QTemporaryDir dir;
    const Bytes picture = twoColourPicture(3, 2, {1, 0, 1, 0, 1, 0}, true);
    // The name has no suffix, so the reader can only pick the plugin from the bytes, and it
    // reports that plugin as "iff".
    const std::string bare = writeFile(dir, "picture", picture);
    QImageReader byContent(QString::fromStdString(bare));
    EXPECT_EQ(byContent.format(), QByteArray("iff"));
    EXPECT_EQ(difference(libraryImage(picture), byContent.read()), "");

    // Another format's bytes are left to its own reader; a name is no reason
    // to show what is not a picture.
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    // A real PNG from Qt's own writer: detection must still name "png", so this plugin must not
    // claim it.
    QImage(2, 2, QImage::Format_RGB32).save(&pngBuffer, "PNG");
    QBuffer pngReader(&png);
    pngReader.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader::imageFormat(&pngReader), QByteArray("png"));
    // An 8SVX FORM under an .iff name: the suffix points at this plugin, yet the read must give a
    // null image.
    const std::string sound = writeFile(dir, "sound.iff", IffBuilder("8SVX").chunk("VHDR", Bytes(20, 0)).bytes());
    EXPECT_TRUE(QImageReader(QString::fromStdString(sound)).read().isNull());
}

TEST(QtPlugin, GivesTheLibrarysPixelsForEveryGeneratedPicture) {
    int opaque = 0, withAlpha = 0;
    for (const Subject& s : generatedSubjects()) {
        const QImage expected = libraryImage(s.bytes);
        ASSERT_FALSE(expected.isNull()) << s.name;
        EXPECT_EQ(difference(expected, readBytes(s.bytes)), "") << s.name << " by content";
        EXPECT_EQ(difference(expected, readBytes(s.bytes, mimeFormat(s.bytes))), "") << s.name << " by MIME type";
        // The conditional is an lvalue, so this increments whichever counter the expected format
        // picks.
        ++(expected.format() == QImage::Format_RGB32 ? opaque : withAlpha);
    }
    // The two bounds make sure the generated set covers both opaque and alpha output.
    EXPECT_GT(opaque, 10);
    EXPECT_GT(withAlpha, 5);
}

TEST(QtPlugin, GivesTheLibrarysPixelsForTheCorpusFiles) {
    VANTREL_SKIP_WITHOUT_CORPUS();
    int read = 0;
    for (const Subject& s : folderSubjects(VANTREL_CORPUS_DIR)) {
        // Reads by path, so the reader chooses the plugin itself, with both the name's suffix and
        // the content available.
        QImageReader reader(QStringLiteral(VANTREL_CORPUS_DIR "/") + QString::fromStdString(s.name));
        EXPECT_EQ(difference(libraryImage(s.bytes), reader.read()), "") << s.name;
        ++read;
    }
    EXPECT_GE(read, 3);
}

TEST(QtPlugin, GivesTheSizeFromTheHeaderAndStillReadsAfterwards) {
    for (const Subject& s : generatedSubjects()) {
        QByteArray data = byteArray(s.bytes);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage expected = libraryImage(s.bytes);
        // size() must match the library and still leave the device in a state where read() can
        // decode it.
        EXPECT_EQ(reader.size(), expected.size()) << s.name;
        EXPECT_EQ(difference(expected, reader.read()), "") << s.name << " after size()";
    }
    // An ILBM with only a three-entry CMAP. The test expects a 3 x 1 strip whose first pixel is
    // the first colour, fully opaque.
    const QImage strip = readBytes(IffBuilder("ILBM").cmap({0xFF0000, 0x00FF00, 0x0000FF}).bytes());
    EXPECT_EQ(strip.size(), QSize(3, 1));
    EXPECT_EQ(strip.pixel(0, 0), 0xFFFF0000u);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
// setAllocationLimit exists only from Qt 6, hence the version guard around this test.
TEST(QtPlugin, SizeNeedsNoDecodingAndTheAllocationLimitHolds) {
    // 4096 x 4096 true colour whose body holds a single row: a 64 MiB picture.
    const Bytes big = IffBuilder("ILBM").bmhd({4096, 4096, 24, 0, 0, 0}).body(Bytes(4096 / 8 * 24, 0x55)).bytes();
    QByteArray data = byteArray(big);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // 16 MiB is below the 64 MiB the picture needs, so read() must fail while size() still answers
    // from the header.
    reader.setAllocationLimit(16);  // MiB
    EXPECT_EQ(reader.size(), QSize(4096, 4096));
    EXPECT_TRUE(reader.read().isNull());
}
#endif

TEST(QtPlugin, ScaledSizeDecodesThenScalesSmoothly) {
    int scaled = 0;
    for (const Subject& s : generatedSubjects()) {
        const QImage full = libraryImage(s.bytes);
        // Halves the width plus one and doubles the height, so 10 x 4 becomes 6 x 8; this checks
        // shrinking and growing in one read.
        const QSize size(full.width() / 2 + 1, full.height() * 2);
        const QImage image = readBytes(s.bytes, QByteArray(), size);
        ASSERT_EQ(image.size(), size) << s.name;
        // The reader must give exactly what QImage::scaled gives with smooth transformation on the
        // full decoded picture.
        EXPECT_EQ(image, full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) << s.name;
        ++scaled;
    }
    EXPECT_GT(scaled, 20);
}

// Endless "ILBM" bytes from a pipe-like device: no picture is this large.
class EndlessDevice : public QIODevice {
public:
    // Counts the bytes handed out so far, including the zeros after the header; the test bounds
    // how much the plugin pulls.
    qint64 served = 0;
    // Being sequential, the device cannot be sized or sought, so the plugin can only learn its
    // length by reading.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override {
        static const char head[12] = {'F', 'O', 'R', 'M', 0x7F, 0, 0, 0, 'I', 'L', 'B', 'M'};
        // Positions 0 to 11 come from head and everything after is zero, wherever a read begins or
        // ends.
        for (qint64 i = 0; i < size; ++i) data[i] = served + i < 12 ? head[served + i] : 0;
        served += size;
        return size;
    }
    // The device is opened read-only, and any write reports failure.
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(QtPlugin, StopsReadingPastTheLargestFile) {
    EndlessDevice device;
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "iff");
    EXPECT_TRUE(reader.read().isNull());
    // The plugin may pull at most 256 MiB plus 1 MiB of slack before giving up.
    EXPECT_LE(device.served, (qint64{256} << 20) + (qint64{1} << 20));
}

// One kind of damage over every generated picture and corpus file, read with
// the format named so that the plugin under test is the one that decides.
void runDamage(void (*damage)(const Subject&, const DamageVisitor&)) {
    std::vector<Subject> subjects = generatedSubjects();
    // Corpus files join the generated pictures.
    for (auto& file : folderSubjects(VANTREL_CORPUS_DIR)) subjects.push_back(std::move(file));
    std::size_t cases = 0, shown = 0;
    std::vector<std::string> failures;
    for (const Subject& s : subjects) {
        // The damage function calls this once per damaged variant, passing a description of the
        // change.
        damage(s, [&](const Bytes& damaged, const std::string& what) {
            const QImage expected = libraryImage(damaged);
            const std::string problem = difference(expected, readBytes(damaged, "iff"));
            // Only the first 20 problems are kept, which is enough to diagnose without flooding
            // the output.
            if (!problem.empty() && failures.size() < 20) failures.push_back(what + ": " + problem);
            ++cases;
            shown += expected.isNull() ? 0u : 1u;
        });
    }
    // Requiring over 1000 cases and at least one shown picture stops a kind of damage from passing
    // because it produced nothing or made every file unreadable.
    EXPECT_GT(cases, 1000u);
    EXPECT_GT(shown, 0u);
    // gtest evaluates the streamed message only on failure, so failures.front() is reached only
    // when the list is not empty.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

TEST(QtPluginDamage, Truncations) { runDamage(truncations); }
TEST(QtPluginDamage, ShortBodies) { runDamage(shortBodies); }
TEST(QtPluginDamage, ByteFlips) { runDamage(byteFlips); }
TEST(QtPluginDamage, SizeRewrites) { runDamage(sizeRewrites); }
TEST(QtPluginDamage, HeaderRewrites) { runDamage(headerRewrites); }

}  // namespace
}  // namespace vantrel::test
