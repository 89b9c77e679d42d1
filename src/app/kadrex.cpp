#include <glib-unix.h>
#include <gst/gst.h>

#include <csignal>

#include <QApplication>

#include "actions/uRunStatus.h"
#include "filters/uFilterElements.h"
#include "shell/main.h"

namespace {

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
    gst_init(&argc, &argv);
    RegisterFilterElements(); // the program's own elements, before any graph
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kadrex"));
    TShowForm form;
    form.show();
    for (int signal : {SIGINT, SIGTERM})
        g_unix_signal_add(signal, OnStopSignal, &form);
    // A run that reported a failure ends with status 1 (batch runs rely on it).
    return TRunStatus::ExitStatus(app.exec());
}
