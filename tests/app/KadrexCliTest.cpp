// The program itself, run as a batch tool without a screen.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Runs kadrex with a private settings folder, so no run touches the user's.
int runKadrex(const QStringList &arguments, QString *output)
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return testsupport::runProgram(testsupport::buildBinDir() + "/kadrex", arguments, output,
                                   30000);
}

// Runs kadrex with an empty settings folder of its own and a screen it cannot
// reach: a run that made a window would fail to start.
struct TWindowlessRun {
    int status = -1;
    QString out, err;
    QStringList configEntries; // what the run left in its settings folder
};

TWindowlessRun runWithoutScreen(const QStringList &arguments)
{
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(testsupport::buildBinDir() + "/kadrex", arguments);
    TWindowlessRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.configEntries = QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    return run;
}

} // namespace

TEST(KadrexCommandLine, HelpAndVersionPrintWithoutWindowOrSettings)
{
    const TWindowlessRun help = runWithoutScreen({"--help"});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    // Switches of the window's list, the file manager's and navigation's,
    // each with its syntax and hint.
    for (const char *line :
         {"Usage: kadrex", "--version", "/g                        Capture an image and save it",
          "/o=", "/pos=", "/isl +isl -isl", "/di=", "Deinterlace the grabbed images."})
        EXPECT_TRUE(help.out.contains(line)) << line << "\n" << help.out.toStdString();
    EXPECT_TRUE(help.configEntries.isEmpty()) << help.configEntries.join(' ').toStdString();

    const TWindowlessRun version = runWithoutScreen({"--version"});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "Kadrex " KADREX_VERSION "\n");
    EXPECT_TRUE(version.configEntries.isEmpty());
}

TEST(KadrexCommandLine, OtherDoubleDashArgumentsAreRefused)
{
    for (const QStringList &arguments :
         {QStringList{"--frobnicate"}, QStringList{"/g", "--", "--help", "--quiet=1"}}) {
        const TWindowlessRun run = runWithoutScreen(arguments);
        EXPECT_EQ(run.status, 1);
        const QStringList refused = arguments.filter(QRegularExpression("^--(?!help)"));
        EXPECT_TRUE(run.err.contains("unknown option " + refused.join(' ')))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.configEntries.isEmpty());
    }
    // GStreamer's own options are not ours to refuse.
    QString output;
    EXPECT_EQ(runKadrex({"--gst-debug-level=1", "/quit"}, &output), 0) << output.toStdString();
}

TEST(KadrexCommandLine, RunsSwitchesAndQuits)
{
    struct Line {
        QStringList arguments;
        int status;
    };
    const Line lines[] = {
        {{"/p1=a=b", "/ci", "/quit"}, 0},
        {{"/quit"}, 0},
        // A bare argument, like a switch of no known name, goes to the file
        // opener: a file that is not there fails the run, the rest still runs.
        {{"/nosuch=1", "clip.avi", "+alsonot", "/dig=5", "/quit"}, 1},
    };
    for (const Line &line : lines) {
        QString output;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(runKadrex(line.arguments, &output), line.status) << output.toStdString();
        EXPECT_LT(timer.elapsed(), 20000);
    }
}
