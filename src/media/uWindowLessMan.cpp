/*
 * Shows the video sink's newest frame in a widget and moves that picture between the embedded
 * window, a separate top-level window and a frameless full-screen surface. Frames arrive on the
 * streaming thread, which only queues a repaint; TVideoView::paintEvent then calls Paint, which
 * draws the background, the border ring, the letterboxed, turned and flipped picture, and the
 * inlay overlay. The table's check and value actions drive the mode setters and the style fields,
 * and every change ends in Relayout or RepaintPicture. Relayout needs a current window, so
 * SetWindow or SetSeparate must run before any picture is placed.
 */
#include "uWindowLessMan.h"

#include "actions/uActionTable.h"
#include "actions/uScriptAction.h"
#include "filters/uVideoSink.h"
#include "mf/mfGraph.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

using enum TActionClass;
// Flags for the table's stored and on-load columns, named so that each row reads without counting
// positions.
constexpr bool kStored = true, kOnLoad = true, kNotOnLoad = false;
constexpr const char *kInternal = "internal";

// The flips also have switches, so that batch runs can flip their grabs.
constexpr TActionDef kVideoWindowActions[] = {
    {"caFullscreen", Check, "FullScreen", "", "False", "Alt+Return", kInternal, "FullScreen", "",
     kStored, kNotOnLoad, "Leave full screen", "Fullscreen", "Click to leave the full screen mode",
     "Click to display the video in full screen\r\nTo leave full screen, type again ALT+Enter"},
    {"caFlipVertical", Check, "FlipVertical", "fv", "False", "Ctrl+Alt+V", kInternal,
     "FlipVertical", "", kStored, kOnLoad, "Vertical Flip", "Flip Vertical",
     "Click to deactivate the Vertical Flip", "Click to activate Vertical Flip"},
    {"caFlipHorizontal", Check, "FlipHorizontal", "fh", "False", "Ctrl+Alt+H", kInternal,
     "FlipHorizontal", "", kStored, kOnLoad, "Flip Horizontal", "Flip Horizontal",
     "Click to deactivate Horizontal Flip", "Click to activate Horizontal Flip"},
    {"caPreviewform", Check, "Previewform", "", "False", "Alt+Backspace", kInternal, "Previewform",
     "", kStored, kOnLoad, "Close the external Window", "Open the external window",
     "Click to close the external window and play the video in an embedded window",
     "Click to play the video in an external window"},
    {"caKeepAspectratio", Check, "KeepAspectRatio", "", "True", "Alt+R", kInternal,
     "KeepAspectRatio", "", kStored, kNotOnLoad, "Adjust Ratio Aspect", "Keep Ratio Aspect",
     "Click to keep the ratio aspect", "Click to adjust the ratio aspect"},
    {"iaFullBorderWidth", Integer, "FullBorderWidth", "", "0", "", kInternal, "FullBorderWidth", "",
     kStored, kNotOnLoad},
    {"iaInsertAlignLines", Integer, "AlignLines", "", "0", "", kInternal, "AlignLines", "", kStored,
     kOnLoad},
    {"iaWinBorderWidth", Integer, "WinBorderWidth", "", "0", "", kInternal, "WinBorderWidth", "",
     kStored, kNotOnLoad},
    {"iaBorderColor", Color, "BorderColor", "", "clRed", "", kInternal, "BorderColor", "", kStored,
     kNotOnLoad},
    {"iaBackColor", Color, "BackColor", "", "clSilver", "", kInternal, "BackColor", "", kStored,
     kOnLoad},
    {"caInsertTextOn", Check, "InsertTextOn", "", "False", "Ctrl+I", kInternal, "InsertTextOn", "",
     kStored, kOnLoad, "Disable Inlay", "Enable inlay", "Click to deactivate inlaying",
     "Click to activate inlaying"},
    {"iaInsertBorderWidth", Integer, "InsertBorderWidth", "", "2", "", kInternal,
     "InsertBorderWidth", "", kStored, kOnLoad},
    {"iaInsertBorderColor", Color, "InsertBorderColor", "", "clBlack", "", kInternal,
     "InsertBorderColor", "", kStored, kOnLoad},
    // Height -33 pixels at 96 pixels per inch.
    {"faInsertFont", Font, "InsertFont", "", "Arial,25,$00FFFF,B", "", kInternal, "InsertFont", "",
     kStored, kOnLoad},
    {"iaInsertTransparentColor", Color, "InsertTransparentColor", "", "clWhite", "", kInternal,
     "InsertTransparentColor", "", kStored, kNotOnLoad},
    {"caInsertAntiAliasing", Check, "InsertAntiAliasing", "", "True", "Ctrl+N", kInternal,
     "InsertAntiAliasing", "", kStored, kOnLoad, "Deactivate antialiasing", "Activate antialiasing",
     "Click to deactivate antialiasing", "Click to activate antialiasing"},
    {"daInsertTransparency", Double, "InsertTransparency", "", "1.0", "", kInternal,
     "InsertTransparency", "", kStored, kNotOnLoad},
    {"paInsertPosition", Point, "InsertPosition", "", "(5000,8200)", "", kInternal,
     "InsertPosition", "", kStored, kOnLoad},
    {"raPreviewSave", Rect, "PreviewSave", "", "(0,0,640,480)", "", kInternal, "PreviewSave", "",
     kStored, kOnLoad},
    {"iaTimerInterval", Integer, "TimerInterval", "", "3000", "", kInternal, "TimerInterval", "",
     kStored, kNotOnLoad},
};

// TColor holds red in its low byte, then green, then blue, so 0x0000FF gives QColor(255, 0, 0).
QColor toQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The frame between outer and inner as four rectangles.
void fillFrame(QPainter &painter, const TNvRect &o, const TNvRect &i, const QColor &color)
{
    // The side strips span the outer rectangle's full height and the top and bottom strips only
    // the inner width, so the corners are painted once. With outer (0,0,100,100) and inner
    // (10,20,90,80), the parts are (0,0,10,100), (90,0,100,100), (10,0,90,20) and (10,80,90,100).
    const TNvRect parts[] = {{o.left, o.top, i.left, o.bottom},
                             {i.right, o.top, o.right, o.bottom},
                             {i.left, o.top, i.right, i.top},
                             {i.left, i.bottom, i.right, o.bottom}};
    // A strip is empty when the inner rectangle touches or passes the outer edge, for example with
    // a zero border, and it is then skipped.
    for (const TNvRect &part : parts)
        if (part.right > part.left && part.bottom > part.top)
            painter.fillRect(ToQRect(part), color);
}

// QRect's right() and bottom() are inclusive, while TNvRect's edges here are exclusive:
// QRect(0,0,640,480) has right() 639 and becomes {0,0,640,480}.
TNvRect fromQRect(const QRect &rect)
{
    return {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
}

} // namespace

// The view paints nothing itself: paintEvent hands its whole rect to the manager, which owns all
// the state.
TVideoView::TVideoView(TWindowLessMan *man) : m_man(man)
{
    // Paint fills the client in each of its branches, so Qt is told it need not erase the
    // background before each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void TVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_man->Paint(painter, rect());
}

// The base is complete at this point, so CreateFresh runs with this class's overrides. Derived
// classes use the TDeferActions constructor and call CreateFresh at the end of their own
// constructor.
TWindowLessMan::TWindowLessMan(QObject *owner) : TWindowLessMan(owner, TDeferActions{})
{
    CreateFresh();
}

TWindowLessMan::TWindowLessMan(QObject *owner, TDeferActions) : TNvActionComponent(owner)
{
    // Create can fail and leave m_renderer null. m_sink then stays null as well, and every later
    // use of the sink is guarded.
    m_renderer = TVideoSink::Create();
    if (m_renderer) {
        // The new element's reference is made this component's own, so a graph that adds and later
        // removes it cannot free it; the destructor gives it back.
        gst_object_ref_sink(m_renderer);
        m_sink = TVideoSink::From(m_renderer);
    }
    m_view = new TVideoView(this);

    // The full-screen surface is parentless and frameless; its palette is replaced by the
    // BackColor action.
    m_surface = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_surface->setAutoFillBackground(true);
    m_surface->setPalette(QPalette(Qt::black));
    // The exit hint is a child of the surface, sized once to its text, and hidden until ShowHint.
    m_panelQuit = new QLabel(QStringLiteral("Alt+Enter to exit from Full Screen mode"), m_surface);
    m_panelQuit->setAutoFillBackground(true);
    m_panelQuit->setBackgroundRole(QPalette::ToolTipBase);
    m_panelQuit->setForegroundRole(QPalette::ToolTipText);
    QFont hintFont(QStringLiteral("Arial"));
    hintFont.setPixelSize(17);
    m_panelQuit->setFont(hintFont);
    m_panelQuit->setMargin(6);
    m_panelQuit->adjustSize();
    m_panelQuit->hide();
    // The filter catches a click on the hint and the surface's close event.
    m_panelQuit->installEventFilter(this);
    m_surface->installEventFilter(this);

    m_hintTimer = new QTimer(this);
    // Default hint duration in milliseconds; the iaTimerInterval action replaces it.
    m_hintTimer->setInterval(3000);
    connect(m_hintTimer, &QTimer::timeout, this, [this] {
        m_hintTimer->stop();
        m_panelQuit->hide();
        RepaintPicture();
    });

    // The separate window is parentless as well; the filter turns its close into unchecking
    // caPreviewform.
    m_separateWindow = new QWidget(nullptr, Qt::Window);
    m_separateWindow->setWindowTitle(QStringLiteral("Kadrex"));
    m_separateWindow->installEventFilter(this);

    // When a monitor comes or goes, the surface is moved to the screen the window is on now.
    connect(qApp, &QGuiApplication::screenAdded, this, &TWindowLessMan::NotifyDisplayChange);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TWindowLessMan::NotifyDisplayChange);

    ListenToSink();
}

void TWindowLessMan::ListenToSink()
{
    // Without a sink, no frame ever arrives and the view is repainted only on layout or style
    // changes.
    if (!m_sink)
        return;
    // Streaming thread: only queue the repaint. The component outlives the
    // listener (its destructor clears it), the view may not: it is looked up
    // when the repaint runs.
    m_sink->SetFrameListener([this] {
        // Queued onto this object's thread, so the layout and widget calls below never run on the
        // streaming thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The orientation tag can change between frames. A change that swaps sides changes
                // Aspect, so the destinations are computed again before the derived hook runs.
                if (const TVideoOrientation now = Orientation(); now != m_orientation) {
                    m_orientation = now;
                    Relayout();
                    OrientationChanged();
                }
                // The view can be gone when its window has been destroyed and no new view has been
                // made yet.
                if (m_view)
                    m_view->update();
            },
            Qt::QueuedConnection);
    });
}

TWindowLessMan::~TWindowLessMan()
{
    // Cleared first, so that the streaming thread stops queuing repaints to an object that is
    // being destroyed.
    if (m_sink)
        m_sink->SetFrameListener({});
    // Takes the renderer out of its graph while this component still holds its reference.
    SetGraph(nullptr);
    // m_view is a QPointer, so it is null if Qt already deleted the view with its parent window.
    delete m_view.data(); // null when its window took it along
    delete m_separateWindow;
    // Deleting the surface also deletes its child hint label.
    delete m_surface;
    if (m_renderer)
        gst_object_unref(m_renderer);
}

void TWindowLessMan::CreateActions()
{
    // After the table creates the actions, they are looked up by name so the handlers can reach
    // them through typed pointers.
    CreateActionsFromTable(kVideoWindowActions, *this, this);
    caFullscreen = Find<TCheckAction>(QStringLiteral("caFullscreen"));
    caFlipVertical = Find<TCheckAction>(QStringLiteral("caFlipVertical"));
    caFlipHorizontal = Find<TCheckAction>(QStringLiteral("caFlipHorizontal"));
    caPreviewform = Find<TCheckAction>(QStringLiteral("caPreviewform"));
    caKeepAspectratio = Find<TCheckAction>(QStringLiteral("caKeepAspectratio"));
    caInsertTextOn = Find<TCheckAction>(QStringLiteral("caInsertTextOn"));
    caInsertAntiAliasing = Find<TCheckAction>(QStringLiteral("caInsertAntiAliasing"));
    // Full screen has one image for both states; the other three checks show a different image
    // when on and when off.
    caFullscreen->SetImageIndex(11);
    caFlipVertical->SetTrueImageIndex(14);
    caFlipVertical->SetFalseImageIndex(15);
    caFlipHorizontal->SetTrueImageIndex(13);
    caFlipHorizontal->SetFalseImageIndex(12);
    caInsertTextOn->SetTrueImageIndex(18);
    caInsertTextOn->SetFalseImageIndex(17);
}

void TWindowLessMan::AssignHandlers()
{
    // Each check action maps its two states to one setter, so the setter runs again when a stored
    // value is loaded or the user toggles it.
    caFullscreen->InternalTrueApply = [this] { SetFullScreen(true); };
    caFullscreen->InternalFalseApply = [this] { SetFullScreen(false); };
    // A flip action changes only its own axis and passes the other one on as it stands.
    caFlipVertical->InternalTrueApply = [this] { SetFlips(true, m_flipHorizontal); };
    caFlipVertical->InternalFalseApply = [this] { SetFlips(false, m_flipHorizontal); };
    caFlipHorizontal->InternalTrueApply = [this] { SetFlips(m_flipVertical, true); };
    caFlipHorizontal->InternalFalseApply = [this] { SetFlips(m_flipVertical, false); };
    caPreviewform->InternalTrueApply = [this] { SetSeparate(true); };
    caPreviewform->InternalFalseApply = [this] { SetSeparate(false); };
    caKeepAspectratio->InternalTrueApply = [this] { SetKeepAspectratio(true); };
    caInsertTextOn->InternalTrueApply = [this] { SetOverlayShown(true); };
    caInsertTextOn->InternalFalseApply = [this] { SetOverlayShown(false); };
    caKeepAspectratio->InternalFalseApply = [this] { SetKeepAspectratio(false); };

    auto *fullBorder = Find<TIntegerAction>(QStringLiteral("iaFullBorderWidth"));
    // A border width is placed again only when it belongs to the mode on display; the other one is
    // used when that mode is entered, through Relayout.
    fullBorder->InternalApply = [this](const qint32 &width) {
        FullBorderWidth = width;
        if (m_fullScreen)
            Relayout();
    };
    auto *winBorder = Find<TIntegerAction>(QStringLiteral("iaWinBorderWidth"));
    winBorder->InternalApply = [this](const qint32 &width) {
        WinBorderWidth = width;
        if (!m_fullScreen)
            Relayout();
    };
    Find<TColorAction>(QStringLiteral("iaBorderColor"))->InternalApply = [this](const TColor &c) {
        BorderColor = c;
        RepaintPicture();
    };
    Find<TColorAction>(QStringLiteral("iaBackColor"))->InternalApply = [this](const TColor &c) {
        BackColor = c;
        // The background colour also repaints the full-screen surface through its palette, where
        // no picture covers it.
        m_surface->setPalette(QPalette(toQColor(c)));
        RepaintPicture();
    };
    Find<TIntegerAction>(QStringLiteral("iaTimerInterval"))->InternalApply =
        [this](const qint32 &ms) { m_hintTimer->setInterval(qMax(0, ms)); };
    Find<TColorAction>(QStringLiteral("iaInsertTransparentColor"))->InternalApply =
        [this](const TColor &c) { SetOverlayKeyColor(c); };
    Find<TDoubleAction>(QStringLiteral("daInsertTransparency"))->InternalApply =
        [this](const double &opacity) { SetOverlayOpacity(opacity); };

    auto *previewSave = Find<TRectAction>(QStringLiteral("raPreviewSave"));
    previewSave->InternalApply = [this](const TNvRect &bounds) {
        // The loaded bounds are applied to the separate window at once, even while it is hidden,
        // and are used again by SetSeparate.
        m_separateBounds = bounds;
        m_separateWindow->setGeometry(ToQRect(bounds));
    };
    previewSave->InternalBeforeSave = [this](TNvRect &bounds) {
        // m_separateBounds is only updated when the separate window is hidden, so while it is
        // shown its live geometry is read before saving. Returning true lets the save go on.
        if (m_separate)
            m_separateBounds = fromQRect(m_separateWindow->geometry());
        bounds = m_separateBounds;
        return true;
    };
}

void TWindowLessMan::SetKeepAspectratio(bool keep)
{
    // Letterboxing is worked out in PaintFrame on every paint, so a repaint is enough here.
    m_keepAspect = keep;
    RepaintPicture();
}

void TWindowLessMan::SetWindow(QWidget *control)
{
    // Setting the same window again is a no-op and keeps the single destroyed connection.
    if (m_window == control)
        return;
    if (m_window)
        disconnect(m_window, &QObject::destroyed, this, nullptr);
    m_window = control;
    if (control)
        connect(control, &QObject::destroyed, this, &TWindowLessMan::WindowDestroyed);
    // While the separate window is shown it stays the current window; m_window becomes current
    // again when SetSeparate(false) runs.
    if (!m_separate)
        SetCurrentWindow(control);
}

// The view is a child of the current window, so it is deleted with the embedded window unless it
// sits on the separate window or the surface at that moment.
void TWindowLessMan::WindowDestroyed()
{
    // The view went with the window: make a new one for the next window.
    if (!m_view)
        m_view = new TVideoView(this);
    // Derived components make their message widgets again for the next window.
    CreateMessageControls();
    if (!m_separate)
        m_currentWindow = nullptr;
}

void TWindowLessMan::SetCurrentWindow(QWidget *control)
{
    // The resize filter follows the current window, so Relayout reacts only to the window the
    // picture is in.
    if (m_currentWindow)
        m_currentWindow->removeEventFilter(this);
    m_currentWindow = control;
    if (control) {
        control->installEventFilter(this);
        // In full screen the view stays on the surface; Relayout or leaving full screen puts it
        // into this window.
        if (!m_fullScreen) {
            m_view->setParent(control);
            m_view->show();
        }
    }
    NotifyDisplayChange();
}

QScreen *TWindowLessMan::MonitorOfWindow() const
{
    // The monitor is taken from the current window, then the embedded one, then the primary
    // screen, so full screen always has a screen to cover.
    QWidget *w = m_currentWindow ? m_currentWindow.data() : m_window.data();
    QScreen *screen = w ? w->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

QColor TWindowLessMan::WindowColor() const
{
    // In full screen the area around the picture uses BackColor; in a window it matches the
    // window's own background, and black when there is none.
    if (m_fullScreen)
        return toQColor(BackColor);
    return m_currentWindow ? m_currentWindow->palette().color(QPalette::Window) : QColor(Qt::black);
}

void TWindowLessMan::NotifyDisplayChange()
{
    // In full screen the surface is resized to the whole monitor before the picture is fitted to
    // it.
    if (QScreen *screen = MonitorOfWindow(); screen && m_fullScreen)
        m_surface->setGeometry(screen->geometry());
    Relayout();
}

void TWindowLessMan::Relayout()
{
    // Without a current window nothing is placed, even in full screen, and the destinations keep
    // their old values.
    if (!m_currentWindow)
        return;
    // The aspect pair is taken turned like the frame, so an upright clip is fitted as, for
    // example, 9:16 rather than 16:9.
    const QPoint pair = Aspect();
    if (m_fullScreen) {
        const QRect screen = m_surface->rect();
        // The picture is fitted inside the surface with room for FullBorderWidth; the view covers
        // the whole surface and Paint fills the space around the picture.
        m_fullDest =
            FitInClient(screen.width(), screen.height(), FullBorderWidth, pair.x(), pair.y());
        m_view->setGeometry(m_surface->rect());
        // The view is raised above the surface's other children, and the hint is then raised above
        // the view so it stays readable.
        m_view->raise();
        if (m_panelQuit->isVisible())
            m_panelQuit->raise();
    } else {
        const QRect client = m_currentWindow->rect();
        m_windowDest =
            FitInClient(client.width(), client.height(), WinBorderWidth, pair.x(), pair.y());
        AttachWindow();
    }
    RepaintPicture();
}

void TWindowLessMan::AttachWindow()
{
    // The embedded layout applies only in window mode; in full screen the view belongs to the
    // surface.
    if (!m_currentWindow || m_fullScreen)
        return;
    // The view is moved only when it is elsewhere, so a plain resize does not reparent it.
    if (m_view->parentWidget() != m_currentWindow) {
        m_view->setParent(m_currentWindow);
        m_view->show();
    }
    m_view->setGeometry(m_currentWindow->rect());
    m_outputRect = FlipOutputRect(m_flipVertical, m_flipHorizontal);
    RepaintPicture();
}

void TWindowLessMan::RepaintPicture()
{
    if (m_view)
        m_view->update();
}

void TWindowLessMan::SetGraph(TMfGraph *graph)
{
    // A repeated call returns early only while the renderer is still in that graph; a renderer
    // that has been taken out is added again.
    if (graph == m_graph && (!graph || graph->Contains(m_renderer)))
        return;
    // The renderer is removed from the old graph only if that graph still contains it.
    if (m_graph && m_renderer && m_graph->Contains(m_renderer))
        m_graph->RemoveFilter(m_renderer);
    m_graph = graph;
    // An element can be in one bin at a time, so it is added only when it has no parent.
    if (graph && m_renderer && !GST_OBJECT_PARENT(m_renderer))
        graph->AddFilter(m_renderer, QString::fromLatin1(RendererName));
    if (graph)
        AttachWindow();
}

void TWindowLessMan::SetAspect(int ax, int ay)
{
    m_ax = ax;
    m_ay = ay;
    Relayout();
}

QPoint TWindowLessMan::Aspect() const
{
    // With a frame turned by 90 or 270 degrees the pair swaps, so 16:9 becomes (9,16).
    return Orientation().SwapsSides() ? QPoint(m_ay, m_ax) : QPoint(m_ax, m_ay);
}

TVideoOrientation TWindowLessMan::Orientation() const
{
    // Read from the newest frame the sink holds, and the default orientation without a sink.
    return m_sink ? m_sink->CurrentFrame().orientation : TVideoOrientation{};
}

void TWindowLessMan::SetFlips(bool vertical, bool horizontal)
{
    m_flipVertical = vertical;
    m_flipHorizontal = horizontal;
    // The output rectangle is recorded for the flips; Paint mirrors the picture itself through the
    // painter.
    m_outputRect = FlipOutputRect(vertical, horizontal);
    RepaintPicture();
}

void TWindowLessMan::SetFullScreen(bool on)
{
    // Repeated calls in the same state do nothing, so the view is not moved or the hint shown
    // again.
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    if (on) {
        // The surface covers the monitor of the window that showed the picture.
        if (QScreen *screen = MonitorOfWindow())
            m_surface->setGeometry(screen->geometry());
        m_view->setParent(m_surface);
        m_view->show();
        m_surface->show();
        m_surface->raise();
        // Entering full screen shows the exit hint for the timer's interval.
        ShowHint();
    } else {
        m_hintTimer->stop();
        m_panelQuit->hide();
        m_surface->hide();
        if (m_currentWindow) {
            m_view->setParent(m_currentWindow);
            m_view->show();
        }
        // A second display pass is queued to run after the pending events, in addition to the
        // Relayout below.
        QMetaObject::invokeMethod(this, &TWindowLessMan::NotifyDisplayChange, Qt::QueuedConnection);
    }
    Relayout();
}

void TWindowLessMan::ShowHint()
{
    // A zero interval means no hint, and it also hides a hint still on screen.
    if (m_hintTimer->interval() <= 0) {
        m_panelQuit->hide();
        return;
    }
    // The hint is centred at the top edge of the surface, using the label's size from adjustSize.
    m_panelQuit->move((m_surface->width() - m_panelQuit->width()) / 2, 0);
    m_panelQuit->show();
    m_panelQuit->raise();
    // start restarts a timer that is running, so a hint shown again gets its full duration.
    m_hintTimer->start();
}

void TWindowLessMan::SetSeparate(bool on)
{
    if (on == m_separate)
        return;
    // Turning on restores the saved bounds; turning off saves the live geometry before hiding, so
    // the next show opens where the window was left.
    m_separate = on;
    if (on) {
        m_separateWindow->setGeometry(ToQRect(m_separateBounds));
        m_separateWindow->show();
        m_separateWindow->raise();
        SetCurrentWindow(m_separateWindow);
    } else {
        m_separateBounds = fromQRect(m_separateWindow->geometry());
        m_separateWindow->hide();
        SetCurrentWindow(m_window);
    }
}

// Events are only watched here, never consumed: each one goes on to the base filter after this one
// acts on it.
bool TWindowLessMan::eventFilter(QObject *watched, QEvent *event)
{
    // The user closed the separate window: the action is unchecked so that it and the window
    // agree.
    if (watched == m_separateWindow && event->type() == QEvent::Close) {
        // Closing the separate window returns the picture to the embedded one.
        if (caPreviewform->Checked())
            caPreviewform->SetChecked(false);
    } else if (watched == m_surface && event->type() == QEvent::Close) {
        // Closing the surface only hides it; full screen ends with it.
        if (caFullscreen->Checked())
            caFullscreen->SetChecked(false);
    } else if (watched == m_panelQuit && event->type() == QEvent::MouseButtonPress) {
        // A click on the hint dismisses it before the timer runs out.
        m_hintTimer->stop();
        m_panelQuit->hide();
    } else if (watched == m_currentWindow && event->type() == QEvent::Resize) {
        // A resize of the window the picture is in fits the picture to the new client size.
        Relayout();
    }
    return TNvActionComponent::eventFilter(watched, event);
}

// Called only by TVideoView::paintEvent, with the view's own rect.
void TWindowLessMan::Paint(QPainter &painter, const QRect &client)
{
    // The frame is taken from the sink for painting, while Orientation and capture read the sink's
    // current frame.
    const TVideoFrame frame = m_sink ? m_sink->TakeFrame() : TVideoFrame{};
    const QColor windowColor = WindowColor();
    const TNvRect whole = fromQRect(client);
    // After ClearWindow, and until a new frame arrives, the whole client shows the window colour
    // with no border; the same happens when a derived component hides the picture.
    if (!PictureShown() || (frame.IsNull() && m_cleared)) {
        painter.fillRect(client, windowColor);
        return;
    }
    const TNvRect dest = m_fullScreen ? m_fullDest : m_windowDest;
    const int border = m_fullScreen ? FullBorderWidth : WinBorderWidth;
    // The ring is the destination grown by the mode's border width: the window colour goes outside
    // the ring and the border colour inside it.
    const TNvRect ring = Inflate(dest, border);
    fillFrame(painter, whole, ring, windowColor);
    fillFrame(painter, ring, dest, toQColor(BorderColor));
    // Not cleared but with no frame to draw, the destination is kept black inside its border.
    if (frame.IsNull()) {
        painter.fillRect(ToQRect(dest), Qt::black);
        return;
    }
    PaintFrame(painter, frame, dest);
    // The first painted frame ends the cleared state, so later gaps show black instead of the
    // window colour.
    m_cleared = false;
    // Only frames with a new serial are counted, so painting the same frame again on a resize or
    // style change leaves FramesDrawn as it was.
    if (frame.serial != m_lastPaintedSerial) {
        m_lastPaintedSerial = frame.serial;
        ++m_framesDrawn;
    }
}

void TWindowLessMan::PaintFrame(QPainter &painter, const TVideoFrame &frame, const TNvRect &dest)
{
    // Letterboxing keeps the picture's display aspect (its pixel aspect applied).
    const QImage &image = frame.image;
    // With m_keepAspect the picture keeps the frame's display aspect inside dest, and black fills
    // the bars around it.
    const TNvRect picture = LetterboxRect(dest, frame.displaySize, m_keepAspect);
    if (!(picture == dest)) {
        fillFrame(painter, dest, picture, Qt::black);
    }
    const QRect target = ToQRect(picture);
    // The frame's size after turning, which both the scale below and the overlay's size depend on.
    const QSize oriented = OrientedSize(image.size(), frame.orientation);
    painter.save();
    // Mirroring inside the target: horizontally x becomes left+right+1-x, so for a target from 10
    // to 109 the translation is 120, x=10 lands on 110 and x=110 on 10.
    if (m_flipVertical || m_flipHorizontal) {
        // The mirror of the target rectangle onto itself.
        painter.translate(m_flipHorizontal ? target.left() + target.right() + 1 : 0,
                          m_flipVertical ? target.top() + target.bottom() + 1 : 0);
        painter.scale(m_flipHorizontal ? -1 : 1, m_flipVertical ? -1 : 1);
    }
    // Filtered scaling, as a video renderer does; cheap enough at 1080p. A
    // turned frame is turned by the painter on its way to the screen, which
    // costs no copy of the frame.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An untouched frame is scaled straight into the target.
    if (frame.orientation.IsIdentity()) {
        painter.drawImage(target, image);
    } else {
        // Otherwise the frame's own coordinates are turned by OrientationTransform and then scaled
        // from the turned size to the target.
        painter.translate(target.topLeft());
        painter.scale(double(target.width()) / oriented.width(),
                      double(target.height()) / oriented.height());
        painter.setTransform(OrientationTransform(image.size(), frame.orientation), true);
        painter.drawImage(0, 0, image);
    }
    // Restored before the overlay, so the overlay is drawn without the flip and turn transforms.
    painter.restore();
    if (m_overlayOn && MixFor(frame).Active()) {
        // The prepared overlay is built again only when the mix changed or the frame's turned size
        // differs from the one it was built for.
        if (m_overlayDirty || m_preparedOverlay.size() != oriented) {
            m_preparedOverlay = PrepareOverlay(m_mix, oriented);
            m_overlayDirty = false;
        }
        painter.drawImage(target, m_preparedOverlay);
    }
}

bool TWindowLessMan::CaptureCurrentImage(QImage &image, TFramePosition *position,
                                         TFrameDVCodes *dvCodes) const
{
    // Captures the sink's current frame without taking it, so a capture does not disturb painting.
    const TVideoFrame frame = m_sink ? m_sink->CurrentFrame() : TVideoFrame{};
    if (frame.IsNull())
        return false;
    const TOverlayMix none;
    // The capture is composed at the frame's native, turned size with the same flips as on screen,
    // and with an empty mix when the inlay is off.
    image = ComposePicture(OrientedImage(frame.image, frame.orientation), m_flipVertical,
                           m_flipHorizontal, m_overlayOn ? MixFor(frame) : none);
    if (position)
        *position = frame.position;
    if (dvCodes)
        *dvCodes = frame.dvCodes;
    // False also when composing gave a null picture; image has already been assigned at that
    // point.
    return !image.isNull();
}

TFrameDVCodes TWindowLessMan::CurrentDVCodes() const
{
    return m_sink ? m_sink->CurrentFrame().dvCodes : TFrameDVCodes{};
}

void TWindowLessMan::ClearWindow()
{
    if (m_sink)
        m_sink->ClearFrame();
    // The orientation is reset, so the next frame's tag is compared with the default and a turned
    // frame places the picture again.
    m_orientation = {};
    m_cleared = true;
    RepaintPicture();
}

const TOverlayMix &TWindowLessMan::MixFor(const TVideoFrame &frame) const
{
    // Without a provider, the picture given to SetOverlay is used as it stands.
    if (!m_provider)
        return m_mix;
    const QSize size = OrientedSize(frame.image.size(), frame.orientation);
    // The overlay is keyed by the frame's position, DV codes, turned size and the invalidation
    // generation.
    const TOverlayKey key{frame.position, frame.dvCodes, size, m_overlayGeneration};
    // Only a new key calls the provider, so a paused picture painted again does not build its
    // overlay again; each new overlay marks the prepared one dirty.
    if (m_providedKey != key) {
        m_mix.overlay = m_provider(frame.position, frame.dvCodes, size);
        m_providedKey = key;
        m_overlayDirty = true;
    }
    return m_mix;
}

void TWindowLessMan::SetOverlayProvider(TOverlayProvider provider)
{
    m_provider = std::move(provider);
    // The old picture is dropped, so nothing stale is mixed before the provider is first asked.
    m_mix.overlay = QImage();
    InvalidateOverlay();
}

void TWindowLessMan::InvalidateOverlay()
{
    // Bumping the generation keeps the same frame's key from matching, and resetting the key
    // forces the next MixFor to ask the provider.
    ++m_overlayGeneration;
    m_providedKey.reset();
    // The drawn-frame count is recorded, so the grab can wait for a frame painted after this
    // refresh.
    NoteInlayRefresh();
    RepaintPicture();
}

void TWindowLessMan::SetOverlay(const QImage &overlay)
{
    m_mix.overlay = overlay;
    // Handing over a picture also turns mixing on, without changing caInsertTextOn.
    m_overlayOn = true;
    m_overlayDirty = true;
    RepaintPicture();
}

void TWindowLessMan::DisableOverlay()
{
    SetOverlayShown(false);
}

void TWindowLessMan::SetOverlayShown(bool on)
{
    // The overlay picture and the prepared copy are kept, so turning mixing on again costs no
    // rebuild.
    m_overlayOn = on;
    RepaintPicture();
}

void TWindowLessMan::SetOverlayKeyColor(TColor color)
{
    m_mix.keyColor = color;
    // The key colour is part of the prepared overlay, which is built again on the next paint.
    m_overlayDirty = true;
    RepaintPicture();
}

void TWindowLessMan::SetOverlayOpacity(double opacity)
{
    // Opacity is clamped to the range 0 to 1, so 1.5 becomes 1.0 and -0.2 becomes 0.0.
    m_mix.opacity = qBound(0.0, opacity, 1.0);
    m_overlayDirty = true;
    RepaintPicture();
}
