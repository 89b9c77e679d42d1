// The program as a distribution lays it out: installed with `cmake --install`
// and packaged with CPack, then started from the installed files the way a
// desktop starts it, grabbing exact frames.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Grabs with the program under root/usr/bin as a bitmap into a fresh folder;
// the frame index of the one image written, or -1.
int grabbedFrame(const QString &root, const QStringList &arguments, QString *output)
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QTemporaryDir out;
    const QStringList line =
        arguments + QStringList{"/savfold=" + out.path(), "/iex=0", "/ci=false", "/g", "/quit"};
    if (testsupport::runProgram(root + "/usr/bin/kadrex", line, output, 60000) != 0)
        return -1;
    const QStringList written = QDir(out.path()).entryList({"*.bmp"}, QDir::Files);
    return written.size() == 1 ? fixtures::frameIndexOf(QImage(out.filePath(written[0]))) : -1;
}

// The Exec line of a desktop entry with %U given one URL or path.
QStringList execLine(const QString &desktopFile, const QString &url)
{
    const QRegularExpression key("^Exec=(.*)$", QRegularExpression::MultilineOption);
    QStringList exec = key.match(readText(desktopFile)).captured(1).split(' ', Qt::SkipEmptyParts);
    exec.replaceInStrings("%U", url);
    return exec;
}

} // namespace

TEST(KadrexInstall, InstalledTreeOpensFilesTheDesktopHandsIt)
{
    QTemporaryDir root;
    QString output;
    ASSERT_EQ(testsupport::runProgram(
                  CMAKE_COMMAND, {"--install", KADREX_BUILD_DIR, "--prefix", root.filePath("usr")},
                  &output),
              0)
        << output.toStdString();
    const QString usr = root.filePath("usr");
    const QFileInfo link(usr + "/bin/kadrex");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), usr + "/lib/kadrex/kadrex");
    EXPECT_TRUE(QFileInfo(usr + "/share/icons/hicolor/scalable/apps/kadrex.svg").isFile());
    const QString metainfo = usr + "/share/metainfo/com.norvane.kadrex.metainfo.xml";
    EXPECT_EQ(testsupport::runProgram("appstreamcli", {"validate", "--no-net", metainfo}, &output),
              0)
        << output.toStdString();
    // The manual page lists the switches of every list that has some.
    const QString man = readText(usr + "/share/man/man1/kadrex.1");
    for (const char *entry : {".B /g\nCapture an image and save it",
                              ".B /o=", ".B /pos=", ".B /isl +isl \\-isl", ".B \\-\\-help"})
        EXPECT_TRUE(man.contains(entry)) << entry;

    // The desktop entry, given a path or a URL, opens the file.
    QTemporaryDir clips;
    const QString clip = clips.filePath("my clip #1.mkv");
    ASSERT_TRUE(QFile::copy(fixtures::mediaFixture("indexed.mkv"), clip));
    const QString desktop = usr + "/share/applications/kadrex.desktop";
    for (const QString &url : {clip, QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded)}) {
        SCOPED_TRACE(url.toStdString());
        const QStringList exec = execLine(desktop, url);
        ASSERT_EQ(exec.value(0), "kadrex");
        EXPECT_EQ(grabbedFrame(root.path(), exec.mid(1), &output), 0) << output.toStdString();
    }
}

TEST(KadrexInstall, UnpackedDebianPackageGrabsExactFrames)
{
    QTemporaryDir packages, root;
    QString output;
    ASSERT_EQ(
        testsupport::runProgram(
            CPACK_COMMAND,
            {"-G", "DEB", "--config", KADREX_BUILD_DIR "/CPackConfig.cmake", "-B", packages.path()},
            &output, 240000),
        0)
        << output.toStdString();
    const QStringList debs = QDir(packages.path()).entryList({"kadrex_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << output.toStdString();
    const QString deb = packages.filePath(debs[0]);
    ASSERT_EQ(testsupport::runProgram("dpkg-deb", {"-x", deb, root.path()}, &output), 0)
        << output.toStdString();
    testsupport::runProgram("dpkg-deb", {"-f", deb, "Depends"}, &output);
    for (const char *dependency : {"libqt6widgets6", "libgstreamer1.0-0", "gstreamer1.0-libav"})
        EXPECT_TRUE(output.contains(dependency)) << output.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath("usr/share/man/man1/kadrex.1")).isFile());
    EXPECT_EQ(grabbedFrame(root.path(),
                           {"/o=" + fixtures::mediaFixture("indexed.mp4"), "/pos=0:00:01:12"},
                           &output),
              37)
        << output.toStdString();
}
