// kadrex-probe [--private[=FOLDER]] [--frames N] FILE...: prints what the
// media engine sees in each file; with --private, as the program does with
// private filters on: the packages installed from FOLDER (the probe's own
// folder by default); with --frames, also plays its first N frames and prints
// per frame the position, DV date and time code, and the format reports.
// Exit status 0 when every file gave a usable device, 1 otherwise.

#include "media/uDecoders.h"
#include "media/uFrameMemory.h"
#include "media/uGrapheMan.h"
#include "media/uMediaFactory.h"
#include "media/uPrivateFilters.h"
#include "uProbeDecoders.h"
#include "uProbeFrames.h"
#include "uProbeReport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <gst/gst.h>

int main(int argc, char **argv)
{
    framememory::KeepFrameMemoryWarm();
    gst_init(&argc, &argv);
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    int frames = 0;
    QString privateFolder;
    if (!files.isEmpty() && files[0].startsWith(QLatin1String("--private"))) {
        const QString given = files[0].section(u'=', 1);
        privateFolder = given.isEmpty() ? QCoreApplication::applicationDirPath() : given;
        files = files.mid(1);
    }
    if (files.size() >= 2 && files[0] == QLatin1String("--frames")) {
        frames = files[1].toInt();
        files = files.mid(2);
    }
    if (files.isEmpty() || frames < 0) {
        err << "usage: kadrex-probe [--private[=FOLDER]] [--frames N] FILE...\n";
        return 2;
    }
    TGrapheMan session;
    TMediaFactory factory;
    factory.SetGrapheMan(&session);
    TDecoderMan videoChoices, audioChoices;
    TPrivateFilters privates;
    if (!privateFolder.isEmpty()) {
        privates.Install(privateFolder);
        privates.UsePrivate(videoChoices, audioChoices, factory);
        SetDecoderChoices(&videoChoices, &audioChoices);
    }
    bool allUsable = true;
    for (int i = 0; i < files.size(); ++i) {
        const TProbeReport report = ProbeFile(factory, files[i]);
        if (i > 0)
            out << "\n";
        out << report.text;
        bool ok = report.usable;
        QString reason = report.reason;
        QString why;
        if (frames > 0 && ok && !ProbeFrames(factory, files[i], frames, out, &why)) {
            ok = false;
            reason = PrintableName(files[i]) + QStringLiteral(": ") + why;
        }
        out.flush();
        if (!ok) {
            allUsable = false;
            err << reason << "\n";
            err.flush();
        }
    }
    if (!privateFolder.isEmpty())
        privates.DeleteSettings();
    return allUsable ? 0 : 1;
}
