// kadrex-probe as a user runs it: its lines, its exit status and its reasons.
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TRun = testsupport::TProgramRun;

// Runs the probe on the given arguments with this process's environment, keeping its stdout and
// stderr apart.
TRun probe(const QStringList &files)
{
    return testsupport::runProgramApart(testsupport::buildBinDir() + "/kadrex-probe", files);
}

TEST(ProbeTool, PrintsResolutionsAndTypes)
{
    const QString ps = fixtures::mediaFixture("mpeg2_ps.mpg");
    const QString mkv = fixtures::mediaFixture("mkv_h264_ntsc.mkv");
    QTemporaryDir dir;
    // The MKV copy under an upper-case name is expected to be probed like the original, with the
    // 29.97 fps and type lines below.
    const QString upper = dir.filePath("CLIP.MKV");
    ASSERT_TRUE(QFile::copy(mkv, upper));
    const TRun run = probe({ps, upper});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    // Each expected line is matched together with its newline, so a printed line that merely
    // starts with the text does not count.
    for (const QString &line :
         {"file: " + ps, QString("device: usable"), QString("source: LAV Splitter Source"),
          "video 0: " + ps, QString("  resolution: 720x576 - 25 fps"),
          QString("  description: MPEG2"), "file: " + upper,
          QString("  resolution: 320x240 - 29.97 fps"),
          QString("  type: {73646976-0000-0010-8000-00AA00389B71} "
                  "{31435641-0000-0010-8000-00AA00389B71} "
                  "{E06D80E3-DB46-11CF-B4D1-00804F9B5B7E}"),
          "audio 0: " + upper, QString("  format name: MPEG")})
        EXPECT_TRUE(run.out.contains(line + "\n")) << line.toStdString() << "\n"
                                                   << run.out.toStdString();
}

TEST(ProbeTool, UnusableFilesFailWithAReason)
{
    const QString random = fixtures::mediaFixture("random.avi");
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    // Opening for writing creates the empty text file.
    QFile(text).open(QIODevice::WriteOnly);
    const TRun run = probe({random, text, fixtures::mediaFixture("sine.wav")});
    // Exit status 1 because two of the three files are not usable. The WAV file is usable and adds
    // no reason, so stderr holds exactly two lines, in argument order.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains("file: " + random + "\ndevice: unusable\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("device: none (extension not handled)\n"));
    EXPECT_TRUE(run.out.contains("source: File Source (Async.), splitter: Wave Parser\n"));
    const QStringList reasons = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(reasons.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(reasons[0].startsWith(random + ": "));
    EXPECT_TRUE(reasons[1].startsWith(text + ": "));
}

} // namespace

namespace {

TEST(ProbeTool, TellsTheSourceAndDecodersWithPrivateFiltersOnAndOff)
{
    const QString clip = fixtures::mediaFixture("indexed.mp4");
    QTemporaryDir config; // the packages' settings go there, and go again
    // Set in this process so both probe runs inherit the same fresh settings folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const TRun on = probe({"--private", clip});
    EXPECT_EQ(on.status, 0) << on.err.toStdString();
    EXPECT_TRUE(on.out.contains("source: Private LAV Splitter Source (private)\n"))
        << on.out.toStdString();
    EXPECT_TRUE(on.out.contains("  decoder: Private LAV Video Decoder (private)\n"));
    EXPECT_TRUE(on.out.contains("  decoder: Private LAV Audio Decoder (private)\n"));
    // Run without --private after the private run, so it checks that nothing private carries over.
    const TRun off = probe({clip});
    EXPECT_TRUE(off.out.contains("source: LAV Splitter Source\n")) << off.out.toStdString();
    EXPECT_FALSE(off.out.contains("(private)"));
}

} // namespace
