// The main window's side of the intervalometer: its frame, its actions, and
// the run's needs (grab, volume, events, the end message 9218).

#include "main.h"

#include "actions/uActionList.h"
#include "actions/uScriptAction.h"
#include "capture/uIntervallo.h"
#include "media/uAudioMan.h"
#include "prefs/uSavePrefs.h"
#include "uIntervalloFrame.h"
#include "uShowFormView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

// Replaces the view's placeholder intervalometer frame with a Tintervalloframe and builds the
// TIntervallo on the navigation manager. It then gives the run the window's grab, capture, volume
// and event callbacks and binds the frame's controls both ways to the stored actions.
void TShowForm::WireIntervallo()
{
    m_intervalloFrame = new Tintervalloframe(m_view);
    // The old frame is deleted later and its pointer replaced, so code that later shows or hides
    // m_view->intervalloframe reaches the new frame.
    m_view->intervalloframe->deleteLater();
    m_view->intervalloframe = m_intervalloFrame;
    m_intervalloFrame->hide();
    m_intervallo = std::make_shared<TIntervallo>(*m_navMan);
    TIntervallo &run = *m_intervallo;
    Tintervalloframe *frame = m_intervalloFrame;
    auto *show = m_gpal->Find<TCheckAction>(QStringLiteral("caIntervalloShow"));
    auto *delay = m_gpal->Find<TIntegerAction>(QStringLiteral("iaIntervalloDelai"));
    auto *unit = m_gpal->Find<TIntegerAction>(QStringLiteral("iaIntervalloUnit"));
    auto *start = m_gpal->Find<TNopeAction>(QStringLiteral("naIntervalloStart"));
    auto *stop = m_gpal->Find<TNopeAction>(QStringLiteral("naIntervalloBreak"));
    auto *abort = m_gpal->Find<TNopeAction>(QStringLiteral("naAbort"));

    // Everything the run does to the window goes through these callbacks; TIntervallo keeps only a
    // reference to the navigation manager.
    run.Grab = [this] { return GrabImage(); };
    run.Capture = [this] { return CaptureForGrab(); };
    run.SaveCaptured = [this] { return SaveCapture(); };
    run.SetVolume = [this](int volume) { m_audman->SetVolume(volume); };
    run.VolumeSetting = [this] { return m_audman->iaVolume->Value(); };
    run.HasVideo = [this] { return m_videoPresent; };
    run.ProcessEvents = [] { QCoreApplication::processEvents(); };
    // The end runs from the window's own queue, after the start command.
    run.PostEnd = [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_intervallo->End(); }, Qt::QueuedConnection);
    };
    run.OnCount = [frame](qint64 count) {
        frame->chronolab->setText(QString::number(count));
        frame->chronolab->show();
    };
    run.OnRunning = [frame](bool running) { frame->SetRunning(running); };
    // Progress lines are written to stderr only when running without a screen; otherwise they are
    // dropped.
    run.OnProgress = [](const QString &line) {
        if (RunsWithoutScreen())
            std::fprintf(stderr, "%s\n", qPrintable(line));
    };
    // The interval is computed again from the delay and unit actions whenever either changes or
    // the frame is shown.
    const auto recompute = [this, delay, unit] {
        m_intervallo->Recompute(delay->Value(), unit->Value());
    };
    show->OnAfterTrueApply = [frame, recompute] {
        frame->show();
        frame->raise();
        recompute();
    };
    show->OnAfterFalseApply = [frame] { frame->hide(); };
    delay->OnAfterApply = [frame, recompute](const qint32 &value) {
        // Blocking the spin box's signals keeps setValue from firing valueChanged, which would
        // call delay->SetValue again.
        const QSignalBlocker quiet(frame->seIntervallo);
        frame->seIntervallo->setValue(value);
        recompute();
    };
    unit->OnAfterApply = [frame, recompute](const qint32 &value) {
        const QSignalBlocker quiet(frame->cboxIntervallo);
        // Values outside 0..3 select index 3. For example, a stored 7 or -1 shows the fourth unit.
        frame->cboxIntervallo->setCurrentIndex(value >= 0 && value <= 3 ? value : 3);
        recompute();
    };
    connect(frame->seIntervallo, &QSpinBox::valueChanged, this,
            [delay](int value) { delay->SetValue(value); });
    connect(frame->cboxIntervallo, &QComboBox::currentIndexChanged, this,
            [unit](int index) { unit->SetValue(index); });
    start->OnAfterApply = [this] { m_intervallo->Run(); };
    stop->OnAfterApply = [this] { m_intervallo->Break(); };
    // Any handler already on the abort command runs first, then the run is broken.
    const auto abortBefore = abort->OnAfterApply;
    abort->OnAfterApply = [this, abortBefore] {
        if (abortBefore)
            abortBefore();
        m_intervallo->Break();
    };
    // A checked toggle starts the run. An unchecked toggle breaks it with MacroNesting cleared for
    // the call and then restored.
    connect(frame->RxSwitch1, &QToolButton::clicked, this, [start, stop](bool on) {
        if (on) {
            start->DoExecute();
            return;
        }
        // The break is a command of its own in a recorded macro, while the
        // start command is still running.
        const bool nesting = MacroNesting;
        MacroNesting = false;
        stop->DoExecute();
        MacroNesting = nesting;
    });
}

// Called on opening a file, this recomputes the interval from the stored delay and unit.
void TShowForm::OnOpenedForIntervallo()
{
    m_intervallo->Recompute(
        m_gpal->Find<TIntegerAction>(QStringLiteral("iaIntervalloDelai"))->Value(),
        m_gpal->Find<TIntegerAction>(QStringLiteral("iaIntervalloUnit"))->Value());
}

// A running run is broken, and the close is retried every 20 ms until Running is false.
void TShowForm::CloseAfterRun()
{
    if (m_intervallo && m_intervallo->Running()) {
        m_intervallo->Break();
        // The run returns from its own event pump; close once it has.
        QTimer::singleShot(20, this, [this] { CloseAfterRun(); });
        return;
    }
    close();
}
