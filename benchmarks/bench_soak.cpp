// bench_soak: one long session in one process. The main window opens the
// indexed clips in turn, goes to a position, grabs and closes, 500 times,
// driven through the command-line switches as a batch run would be; resident
// memory and open descriptors are printed after 50, 250 and 500 openings.
// Goal: after 500 openings at most 16 MiB above the figure after 50, and the
// same number of descriptors. BENCH_SOAK_OPENINGS=N runs N openings instead
// (figures after N/10, N/2 and N), for a quick look while investigating.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "actions/uNvSwitch.h"
#include "actions/uScriptAction.h"
#include "shell/main.h"

#include <gst/gst.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kDefaultOpenings = 500;
constexpr double kGoalMiB = 16;

int Openings()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BENCH_SOAK_OPENINGS", &ok);
    return ok && n >= 10 ? n : kDefaultOpenings;
}

// The VmRSS line of /proc/self/status, in KiB.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Runs switches on the window as the command line runs them, events between.
void RunSwitches(TShowForm &form, const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        QCoreApplication::processEvents();
        if (auto entry = form.switchProcessor()->Parse(argument))
            entry->action->SetValueFromText(entry->value);
    }
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config, out;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    gst_init(&argc, &argv);
    QApplication app(argc, argv);

    QStringList clips;
    for (const QString &name : fixtures::indexedFixtureNames()) {
        const QString path = fixtures::mediaFixture(name);
        if (path.isEmpty()) {
            std::fprintf(stderr, "bench_soak: cannot make %s (ffmpeg?)\n", qPrintable(name));
            return 1;
        }
        clips << path;
    }

    TShowForm form;
    form.show();
    RunSwitches(form, {"/savfold=" + out.path(), "/addi=1", "/iex=1", "/ci=false"});
    const QString image = QDir(out.path()).filePath(QStringLiteral("Kadrex_001.jpg"));

    const int openings = Openings();
    const int reportAt[] = {openings / 10, openings / 2, openings};
    std::printf("%9s %12s %12s %6s\n", "openings", "VmRSS KiB",
                qPrintable(QStringLiteral("above %1").arg(reportAt[0])), "fds");
    long base = 0;
    int baseFds = 0, wrong = 0;
    bool met = true;
    for (int n = 1; n <= openings; ++n) {
        const QString &clip = clips[(n - 1) % clips.size()];
        const int frame = (n * 7) % (fixtures::kIndexedFrames - 2);
        RunSwitches(form, {"/o=" + clip,
                           QStringLiteral("/pos=0:00:%1:%2")
                               .arg(frame / 25, 2, 10, QLatin1Char('0'))
                               .arg(frame % 25, 2, 10, QLatin1Char('0')),
                           "/g"});
        if (fixtures::frameIndexOf(QImage(image)) != frame)
            ++wrong;
        QFile::remove(image);
        form.closefile();
        QCoreApplication::processEvents();
        for (int at : reportAt) {
            if (n != at)
                continue;
            const long rss = ResidentKiB();
            const int fds = OpenDescriptors();
            if (at == reportAt[0]) {
                base = rss;
                baseFds = fds;
            }
            std::printf("%9d %12ld %12ld %6d\n", n, rss, rss - base, fds);
            std::fflush(stdout);
            if (at == openings)
                met = (rss - base) <= long(kGoalMiB * 1024) && fds == baseFds;
        }
    }
    std::printf("wrong or missing grabs: %d of %d\n", wrong, openings);
    std::printf("goal (<= %.0f MiB growth from %d to %d, same descriptors): %s\n", kGoalMiB,
                reportAt[0], openings, met ? "met" : "NOT met");
    return met && wrong == 0 ? 0 : 1;
}
