// Scripts run as batch jobs: kadrex /script=FILE /exec /quit without a screen.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TScriptRun = testsupport::TProgramRun;

// The program with a settings folder of its own, its two streams apart.
TScriptRun runScript(const QString &script, const QStringList &before = {})
{
    // The settings folder is static, so every run in this test program shares one folder that
    // lasts until the process ends, while the script file's folder is removed when this call
    // returns.
    static QTemporaryDir config;
    QTemporaryDir dir;
    const QString file = dir.filePath("batch.txt");
    QFile text(file);
    // When the script cannot be written, a default-constructed run comes back instead of starting
    // the program, and the caller's checks on its fields then fail or, in engineAbsent, report the
    // engine as present.
    if (!text.open(QIODevice::WriteOnly))
        return {};
    text.write(script.toUtf8());
    text.close();
    // The options in before come ahead of the script and /exec, and the offscreen platform lets
    // the program run without a display.
    return testsupport::runProgramApart(
        testsupport::buildBinDir() + "/kadrex",
        QStringList(before) << "/script=" + file << "/exec"
                            << "/quit",
        {{"XDG_CONFIG_HOME", config.path()}, {"QT_QPA_PLATFORM", "offscreen"}});
}

// Each call starts the program once on the smallest script; the tests skip when the error stream
// says the engine is not in this build.
bool engineAbsent()
{
    return runScript("begin end.").err.contains("not available in this build");
}

} // namespace

TEST(KadrexScript, MessagesGoToStderrAndFailuresExitOne)
{
    if (engineAbsent())
        GTEST_SKIP() << "this tree has no script engine";
    // out defaults to empty, so a case that leaves it out expects nothing at all on the output
    // stream.
    struct Case {
        const char *what, *script;
        int status;
        QStringList errContains;
        const char *out = "";
    };
    const Case cases[] = {
        {"runs",
         "begin\n  showmessage('hello');\nend.\n",
         0,
         {"*** Compilation succeeded ***", "*** Succesfully Executed ***"},
         "hello\n"},
        {"does not compile",
         "begin\n  nosuchthing;\nend.\n",
         1,
         {"(2:", "### Compilation Failed", "### Compilation not Ready"}},
        {"stops on a run-time error",
         "begin\n  forcedirectories('');\n  showmessage('not reached');\nend.\n",
         1,
         {"*** Compilation succeeded ***",
          "### Error while executing: ", "Unable to create directory"}},
    };
    for (const Case &c : cases) {
        // Each failure message then names the case it came from.
        SCOPED_TRACE(c.what);
        const TScriptRun run = runScript(c.script);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        for (const QString &part : c.errContains)
            EXPECT_TRUE(run.err.contains(part)) << part.toStdString() << "\n"
                                                << run.err.toStdString();
        // Only showmessage writes to the output stream; the compiler and error messages all go to
        // the error stream.
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(KadrexScript, ABatchGrabsAFrameFromEachClipOfAFolder)
{
    if (engineAbsent())
        GTEST_SKIP() << "this tree has no script engine";
    const QString clip = fixtures::mediaFixture("indexed.mkv");
    ASSERT_FALSE(clip.isEmpty());
    QTemporaryDir clips, images;
    // Two copies of one clip, plus a text file that the '*.mkv' mask in the script must pass over.
    for (const char *name : {"a.mkv", "b.mkv"})
        ASSERT_TRUE(QFile::copy(clip, clips.filePath(name)));
    QFile(clips.filePath("notes.txt")).open(QIODevice::WriteOnly);
    // The loop ends when findnext returns an empty string; the first clip is positioned at
    // 0:00:00:10 and the second at 0:00:01:05, and %1 is replaced by the folder path.
    const QString script = QStringLiteral("var f: widestring; n: integer;\n"
                                          "begin\n"
                                          "  n := 0;\n"
                                          "  f := findfirst('%1', '*.mkv');\n"
                                          "  while f <> '' do begin\n"
                                          "    OpenFile(f);\n"
                                          "    n := n + 1;\n"
                                          "    if n = 1 then Position('0:00:00:10')\n"
                                          "    else Position('0:00:01:05');\n"
                                          "    Grab;\n"
                                          "    f := findnext;\n"
                                          "  end;\n"
                                          "  findclose;\n"
                                          "end.\n")
                               .arg(clips.path());
    // The expected names g_001 and g_002 follow from the root g, the first number 1 and three
    // digits.
    const TScriptRun run = runScript(script, {"/savfold=" + images.path(), "/root=g", "/addi=1",
                                              "/dig=3", "/ci=false", "/iex=0", "/raz=false"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList written = QDir(images.path()).entryList(QDir::Files);
    ASSERT_EQ(written, (QStringList{"g_001.bmp", "g_002.bmp"})) << run.err.toStdString();
    // At 25 frames per second, 0:00:00:10 is frame 10 and 0:00:01:05 is 25 + 5 = frame 30.
    EXPECT_EQ(fixtures::frameIndexOf(QImage(images.filePath("g_001.bmp"))), 10);
    EXPECT_EQ(fixtures::frameIndexOf(QImage(images.filePath("g_002.bmp"))), 30);
}
