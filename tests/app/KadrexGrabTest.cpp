// Grabs from the command line: the program opens a clip whose frames show
// their index, grabs, and the file it writes must hold the right frame at the
// right size, in the right format, under the right name.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "capture/uJpegEncoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27's auto_ptr
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// indexed.mkv blown up to 720 x 576 shown as 16:9, every frame kept.
QString wideClip()
{
    static QTemporaryDir dir;
    const QString clip = dir.filePath("wide.mkv");
    if (!QFile::exists(clip))
        testsupport::runProgram("ffmpeg", {"-loglevel", "error", "-y", "-i",
                                           fixtures::mediaFixture("indexed.mkv"), "-an", "-vf",
                                           "scale=720:576,setdar=16/9", "-c:v", "libx264", "-g",
                                           "12", "-pix_fmt", "yuv420p", clip});
    return QFile::exists(clip) ? clip : QString();
}

int runKadrex(const QStringList &arguments, QString *output)
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return testsupport::runProgram(testsupport::buildBinDir() + "/kadrex", arguments, output,
                                   60000);
}

// The JPEG's quantisation table segments, which depend on the quality alone.
QByteArray quantisationTables(const QByteArray &jpeg)
{
    QByteArray tables;
    for (qsizetype i = 2; i + 4 < jpeg.size();) {
        const quint8 marker = quint8(jpeg[i + 1]);
        const int length = quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]);
        if (marker == 0xDB)
            tables += jpeg.mid(i + 4, length - 2);
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return tables;
}

QByteArray tablesAtQuality(int quality)
{
    TJpegEncoder encoder;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return encoder.Encode(image, quality, {}) ? quantisationTables(encoder.Data()) : QByteArray();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct GrabLine {
    const char *what;
    QStringList switches; // between /o=clip /savfold=DIR and /quit
    const char *file;     // expected in DIR; nullptr: nothing written
    QSize size;
    int frame;
    int status;
    int quality = 0;               // the JPEG's quality, 0: not checked
    const char *fixture = nullptr; // grabbed from this clip instead of the wide one
};

} // namespace

TEST(KadrexGrab, CommandLinesWriteTheFrameOnScreen)
{
    const QString clip = wideClip();
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_NE(tablesAtQuality(44), tablesAtQuality(50));
    const QStringList naming{"/root=g", "/addi=1", "/dig=3", "/ci=false"};
    const GrabLine lines[] = {
        {"16:9 JPEG, number", {"/iex=1", "/g"}, "g_001.jpg", {720, 405}, 0, 0, 50},
        {"forced 4:3", {"/iex=1", "/far=1", "/g"}, "g_001.jpg", {720, 540}, 0, 0},
        {"bitmap", {"/iex=0", "/g"}, "g_001.bmp", {720, 405}, 0, 0},
        {"quality 300 is 44", {"/iex=1", "/qual=300", "/g"}, "g_001.jpg", {720, 405}, 0, 0, 44},
        {"time stamp of the frame shown",
         {"/iex=1", "/addi=0", "/pos=0:00:01:23", "/g"},
         "g_0.00.01.23.jpg",
         {720, 405},
         48,
         0},
        // The first frame at 21 ms (AAC priming) still counts as frame 0.
        {"time stamp, MKV whose video starts late",
         {"/iex=0", "/addi=0", "/pos=0:00:01:23", "/g"},
         "g_0.00.01.23.bmp",
         {320, 240},
         48,
         0,
         0,
         "indexed_aac.mkv"},
        // WebM opens by its extension like the MPEG containers.
        {"time stamp, VP9 WebM",
         {"/iex=0", "/addi=0", "/pos=0:00:01:23", "/g"},
         "g_0.00.01.23.bmp",
         {320, 240},
         48,
         0,
         0,
         "indexed.webm"},
        // The failed grab leaves the number alone: the next one is still 001.
        {"missing folder, then a good one",
         {"/iex=1", "/savfold=MISSING", "/g", "/savfold=DIR", "/g"},
         "g_001.jpg",
         {720, 405},
         0,
         1},
    };
    for (const GrabLine &line : lines) {
        SCOPED_TRACE(line.what);
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing");
        const QString from = line.fixture ? fixtures::mediaFixture(line.fixture) : clip;
        ASSERT_FALSE(from.isEmpty());
        QStringList arguments{"/o=" + from, "/savfold=" + dir.path()};
        arguments << naming;
        for (QString s : line.switches)
            arguments << s.replace("MISSING", missing).replace("DIR", dir.path());
        arguments << "/quit";
        QString output;
        EXPECT_EQ(runKadrex(arguments, &output), line.status) << output.toStdString();
        const QStringList written = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(written, QStringList{line.file}) << output.toStdString();
        const QString path = dir.filePath(line.file);
        const QImage image(path);
        EXPECT_EQ(image.size(), line.size);
        EXPECT_EQ(fixtures::frameIndexOf(image), line.frame);
        const QByteArray data = readAll(path);
        if (QString(line.file).endsWith(".bmp")) {
            EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 28), 24);
        }
        if (line.quality) {
            EXPECT_EQ(quantisationTables(data), tablesAtQuality(line.quality));
        }
        if (line.status) {
            EXPECT_TRUE(output.contains(missing + "/g_001.jpg: No such file or directory"))
                << output.toStdString();
        }
        EXPECT_FALSE(QDir(missing).exists());
    }
}

// "ep" and "eb" grab the same frame: the PNG holds the bitmap's pixels
// exactly and says where it came from.
TEST(KadrexGrab, PngIsTheBitmapsPixelsWithProvenance)
{
    const QString clip = wideClip();
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir dir;
    QString output;
    EXPECT_EQ(runKadrex({"/o=" + clip, "/savfold=" + dir.path(), "/root=g", "/addi=0", "/ci=false",
                         "/pos=0:00:01:23", "/eb", "/g", "/ep", "/g", "/quit"},
                        &output),
              0)
        << output.toStdString();
    const QString bmp = dir.filePath("g_0.00.01.23.bmp"), png = dir.filePath("g_0.00.01.23.png");
    const QImage fromPng(png);
    ASSERT_EQ(fromPng.size(), QSize(720, 405)) << output.toStdString();
    EXPECT_EQ(fixtures::frameIndexOf(fromPng), 48);
    EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB888),
              QImage(bmp).convertToFormat(QImage::Format_RGB888));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const auto image = Exiv2::ImageFactory::open(png.toStdString());
#pragma GCC diagnostic pop
    image->readMetadata();
    const auto xmp = [&](const char *key) {
        const auto it = image->xmpData().findKey(Exiv2::XmpKey(key));
        return it == image->xmpData().end() ? std::string("(none)") : it->toString();
    };
    EXPECT_EQ(xmp("Xmp.kadrex.SourceFile"), "wide.mkv");
    EXPECT_EQ(xmp("Xmp.kadrex.Position"), "0:00:01:23");
    EXPECT_EQ(xmp("Xmp.kadrex.FrameNumber"), "48");
    EXPECT_EQ(image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString(),
              "Kadrex");
}

// A phone's clip grabs upright at the turned size, the program's own flip on
// top: turned back by hand, the picture holds its frame's index again.
TEST(KadrexGrab, DisplayMatrixTurnsTheGrabOnce)
{
    const struct {
        const char *clip;
        const char *flip; // "+fh" mirrors the grab, "-fh" leaves it
        int turnBack;     // degrees clockwise that undo the tag's turn
        bool mirrorBack;  // undo the horizontal flip first
    } cases[] = {{"indexed_cw90.mp4", "-fh", 270, false},
                 {"indexed_cw270.mp4", "-fh", 90, false},
                 {"indexed_cw90.mp4", "+fh", 270, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " " + c.flip);
        const QString clip = fixtures::mediaFixture(c.clip);
        ASSERT_FALSE(clip.isEmpty());
        QTemporaryDir dir;
        QString output;
        EXPECT_EQ(runKadrex({"/o=" + clip, "/savfold=" + dir.path(), "/root=g", "/addi=0",
                             "/ci=false", c.flip, "/pos=0:00:01:23", "/eb", "/g", "/quit"},
                            &output),
                  0)
            << output.toStdString();
        const QImage grab(dir.filePath("g_0.00.01.23.bmp"));
        ASSERT_EQ(grab.size(), QSize(240, 320)) << output.toStdString();
        const QImage back =
            grab.mirrored(c.mirrorBack, false).transformed(QTransform().rotate(c.turnBack));
        EXPECT_EQ(back.size(), QSize(320, 240));
        EXPECT_EQ(fixtures::frameIndexOf(back), 48);
    }
}
