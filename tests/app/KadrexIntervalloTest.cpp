// The intervalometer from the command line: every 25th frame of a 10 s clip,
// each image the exact frame by its picture, one progress line per image,
// and the run over before /quit.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "prefs/uRegistry.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class KadrexIntervallo : public ::testing::TestWithParam<const char *>
{
};

TEST_P(KadrexIntervallo, SavesEveryTwentyFifthFrameExactly)
{
    const QString clip = fixtures::mediaFixture(GetParam());
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir config, out;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QString output;
    const int code =
        testsupport::runProgram(testsupport::buildBinDir() + "/kadrex",
                                {"/o=" + clip, "/savfold=" + out.path(), "/addi=1", "/iex=1",
                                 "/ci=false", "/idelai=25", "/iunit=0", "/inter", "/quit"},
                                &output, 120000);
    EXPECT_EQ(code, 0) << qPrintable(output);
    const QStringList images = QDir(out.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    const int frames = fixtures::kLongIndexedFrames;
    // The count follows the duration the container states: a transport
    // stream's estimate may fall short of the last target at the end.
    ASSERT_GE(images.size(), frames / 25) << qPrintable(output);
    ASSERT_LE(images.size(), frames / 25 + 1) << qPrintable(output);
    for (int a = 0; a < images.size(); ++a) {
        // The last target is the end of the video: two frames before it.
        const int want = a * 25 >= frames - 1 ? frames - 2 : a * 25;
        EXPECT_EQ(fixtures::frameIndexOf(QImage(out.filePath(images[a]))), want) << a;
    }
    EXPECT_EQ(output.count("intervalometer:"), images.size());
    EXPECT_TRUE(output.contains("0 left"));
}

// SIGTERM in the middle of a run: the run stops after the image being
// written (each one on disk is whole), the settings are saved on the usual
// close path, and the status says the run did not finish.
TEST(KadrexIntervalloSignal, TermStopsAfterTheCurrentImageAndSaves)
{
    const QString clip = fixtures::mediaFixture("indexed_long.mkv");
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir config, out;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // An existing store chooses the storage mode, so the close saves there.
    const QString store = config.filePath("Norvane/registry.sqlite3");
    const QString key = QStringLiteral("Software\\Norvane\\Kadrex");
    ASSERT_TRUE(TRegistryDb(store).createKey(key));
    QProcess kadrex;
    kadrex.setProcessChannelMode(QProcess::MergedChannels);
    kadrex.start(testsupport::buildBinDir() + "/kadrex",
                 {"/o=" + clip, "/savfold=" + out.path(), "/addi=1", "/iex=1", "/ci=false",
                  "/idelai=1", "/iunit=0", "/inter", "/quit"});
    ASSERT_TRUE(kadrex.waitForStarted());
    const auto images = [&] {
        return QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return images().size() >= 3; }, 60000));
    kadrex.terminate();
    ASSERT_TRUE(kadrex.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(kadrex.readAll());
    EXPECT_EQ(kadrex.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(kadrex.exitCode(), 1) << qPrintable(output);
    const QStringList written = images();
    EXPECT_LT(written.size(), fixtures::kLongIndexedFrames) << "the run went on to the end";
    for (const QString &name : written) {
        EXPECT_TRUE(name.endsWith(".jpg")) << qPrintable(name); // no temporary file left
        EXPECT_GE(fixtures::frameIndexOf(QImage(out.filePath(name))), 0) << qPrintable(name);
    }
    TRegistryDb saved(store, false);
    EXPECT_FALSE(saved.subKeyNames(key).value_or(QStringList()).isEmpty() &&
                 saved.valueNames(key).value_or(QStringList()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Clips, KadrexIntervallo,
                         ::testing::Values("indexed_long.mp4", "indexed_long.mkv",
                                           "indexed_long.ts"));

} // namespace
