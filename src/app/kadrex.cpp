#include <glib-unix.h>
#include <gst/gst.h>

#include <csignal>

#include <QApplication>

#include <cstdio>

#include "actions/uRunStatus.h"
#include "actions/uSwitchUsage.h"
#include "filters/uFilterElements.h"
#include "media/uFrameMemory.h"
#include "prefs/uProductInfo.h"
#include "shell/main.h"

namespace {

// "Kadrex 6.2.1"
QString TitleAndVersion()
{
    return QStringLiteral("%1 %2").arg(product::kTitle, product::kVersion);
}

void Print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

// --help and the manual page list the switches of the window's own lists.
// The window is made but never shown, on a platform without a screen, so
// nothing is drawn and the settings are neither read nor written.
int PrintSwitches(int &argc, char **argv, TLongOption option)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TShowForm form;
    const QList<TSwitchRow> rows = SwitchRows(form.Lists());
    Print(option == TLongOption::Help ? UsageText(TitleAndVersion(), rows)
                                      : ManualPage(TitleAndVersion(), rows));
    return 0;
}

// SIGINT or SIGTERM (Ctrl+C, a batch manager stopping the job): the run in
// progress ends after its current image and the window closes as usual, with
// the settings saved; the run did not finish, so the status is 1. A second
// signal ends the program at once.
gboolean OnStopSignal(gpointer form)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    TRunStatus::ReportFailure(
        QStringLiteral("kadrex: stopped by a signal; the run did not finish."));
    static_cast<TShowForm *>(form)->CloseAfterRun();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char **argv)
{
    framememory::KeepFrameMemoryWarm(); // before any thread
    gst_init(&argc, &argv);             // takes GStreamer's own --gst-* options away
    RegisterFilterElements();           // the program's own elements, before any graph
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TLongOptions options = ReadLongOptions(arguments);
    switch (options.option) {
    case TLongOption::Refused:
        TRunStatus::ReportFailure(RefusalText(options.refused));
        return TRunStatus::ExitStatus(0);
    case TLongOption::Version:
        Print(TitleAndVersion() + QLatin1Char('\n'));
        return 0;
    case TLongOption::Help:
    case TLongOption::Manual:
        return PrintSwitches(argc, argv, options.option);
    case TLongOption::None:
        break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kadrex"));
    TShowForm form;
    form.show();
    for (int signal : {SIGINT, SIGTERM})
        g_unix_signal_add(signal, OnStopSignal, &form);
    // A run that reported a failure ends with status 1 (batch runs rely on it).
    return TRunStatus::ExitStatus(app.exec());
}
