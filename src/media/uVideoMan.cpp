/*
 * Runs the video side of the window: the constructor makes the frames notifier, registers its
 * filter record and routes its messages to this manager. AttachSource finds the session owning the
 * source by walking chunk parents, attaches the source, sets the graph and connects decoders
 * between the source's notifier filter and the renderer; any failure or exception ends in
 * DetachSource(true) and the bad-video message. DetachSource undoes this in order and resets the
 * source to the no-video placeholder. WndProc collects format reports and inlay values, and
 * m_state decides whether Relayout shows the message label and picture or the video.
 */
#include "uVideoMan.h"

#include "actions/uScriptAction.h"
#include "controls/uLinkEdit.h"
#include "filters/uFilterMessages.h"
#include "filters/uFramesNotifier.h"
#include "filters/uVideoSink.h"
#include "media/uDVMan.h"
#include "media/uMediaDevices.h"
#include "prefs/uPreferences.h"

#include <QLabel>
#include <QPainter>

namespace {

// Side of the square message picture; Relayout also uses it to centre the picture label.
constexpr int kPictureSize = 192;
const QString kNoVideoText =
    QStringLiteral("<color blue>No video stream has been connected</color><br center>");
const QString kBadVideoText = QStringLiteral("The video stream could not be decoded<br center>");
const QString kNoVideoDecoder = QStringLiteral("No Video decoder");

// A screen with a slash (no video) or an exclamation mark (bad video).
QPixmap messagePicture(bool bad)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = bad ? QColor(192, 0, 0) : QColor(0, 0, 160);
    painter.setPen(QPen(ink, 10));
    painter.setBrush(QColor(230, 230, 230));
    painter.drawRoundedRect(QRect(16, 36, 160, 112), 12, 12);
    painter.drawLine(70, 170, 122, 170);
    if (bad) {
        painter.drawLine(96, 58, 96, 108);
        painter.drawPoint(96, 128);
    } else {
        painter.drawLine(40, 128, 152, 56);
    }
    return pixmap;
}

} // namespace

QPixmap TVideoMan::NoVideoPicture()
{
    return messagePicture(false);
}

QPixmap TVideoMan::BadVideoPicture()
{
    return messagePicture(true);
}

TVideoMan::TVideoMan(QObject *owner) : TWindowLessMan(owner, TDeferActions{})
{
    // m_source holds the no-video placeholder rather than null whenever nothing is attached.
    m_source = placeholders::NoVideo();
    m_decoders.SetTables(&decoders::VideoExcluded(), &decoders::VideoPreferences(),
                         decoders::NoVideoDecoder());
    m_framesNotifier = TFramesNotifier::Create();
    if (m_framesNotifier) {
        // Sinks the floating reference so this manager owns one; the destructor drops it.
        gst_object_ref_sink(m_framesNotifier);
        m_framesRec = TFilterRecs::Global().FindOrAdd(
            GuidFromText(QString::fromLatin1(TFramesNotifier::ClassId)),
            QString::fromLatin1(TFramesNotifier::FriendlyName), fkOwnInstance);
        TFilterRecs::Global().ReleaseInstance(m_framesRec, m_framesNotifier);
        m_decoders.FramesFilter = m_framesRec;
        // Notifier messages are posted to this manager, so they arrive in WndProc in order.
        FramesNotifier()->SetVideoWindow([this](const TNvMessage &m) { PostMessage(m); });
    }
    CreateMessageControls();
    CreateFresh();
    // The decoder preferences follow the actions in the store.
    OnLoadFromPrefs = [this](TActionStore &store) {
        auto *prefs = dynamic_cast<TNorvanePreferences *>(&store);
        return !prefs || LoadDecoderPreferences(*prefs);
    };
    OnSaveToPrefs = [this](TActionStore &store) {
        auto *prefs = dynamic_cast<TNorvanePreferences *>(&store);
        return !prefs || SaveDecoderPreferences(*prefs);
    };
}

TVideoMan::~TVideoMan()
{
    // Whoever listened may be gone already: detach without telling.
    OnNotifyVideoDecoder = nullptr;
    OnNotifyVideoFormat = nullptr;
    OnSourceDetached = nullptr;
    OnInlayValues = nullptr;
    // With the callbacks cleared first, detaching fires none of them, and false shows no message
    // during destruction.
    DetachSource(false);
    if (TFramesNotifier *notifier = FramesNotifier())
        notifier->SetVideoWindow({});
    if (m_framesNotifier)
        gst_object_unref(m_framesNotifier);
    // The controls may have died with their parent window; the QPointer is then null and delete
    // does nothing.
    delete m_label.data();
    delete m_picture.data();
}

TFramesNotifier *TVideoMan::FramesNotifier() const
{
    return TFramesNotifier::From(m_framesNotifier);
}

void TVideoMan::CreateActions()
{
    TWindowLessMan::CreateActions();
    naNextDecoderVideo = new TNopeAction(this);
    naNextDecoderVideo->SetName(QStringLiteral("naNextDecoderVideo"));
    naNextDecoderVideo->InternalId = QStringLiteral("naNextDecoderVideo");
    naNextDecoderVideo->ScriptName = QStringLiteral("NextDecoderVideo");
    naNextDecoderVideo->Category = QStringLiteral("internal");
    naNextDecoderVideo->SetCaption(QStringLiteral("Next Video Decoder"));
    naNextDecoderVideo->SetHint(QStringLiteral("Click to use the Next Video Decoder"));
    naNextDecoderVideo->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_F8));
    naNextDecoderVideo->IncludePrefs = true;
    naNextDecoderVideo->ApplyWhenLoad = false;
    AddAction(naNextDecoderVideo);
}

void TVideoMan::AssignHandlers()
{
    TWindowLessMan::AssignHandlers();
    naNextDecoderVideo->InternalApply = [this] { NextDecoder(); };
}

void TVideoMan::NextDecoder()
{
    // Without a video there is nothing to cycle.
    if (m_state != dsVideo || !m_session)
        return;
    // After cycling, the new decoder's name is reported; with no current decoder nothing is
    // reported.
    m_decoders.NextDecoder();
    if (TFilterRec *current = m_decoders.CurrentDecoder())
        NotifyDecoder(current->Name);
}

void TVideoMan::NotifyDecoder(const QString &name)
{
    if (OnNotifyVideoDecoder)
        OnNotifyVideoDecoder(name);
}

void TVideoMan::CreateMessageControls()
{
    // The old ones went with their window.
    if (!m_label) {
        m_label = new TLinkEdit;
        m_label->setFrameShape(QFrame::NoFrame);
        m_label->setAutoFillBackground(true);
        m_label->hide();
    }
    if (!m_picture) {
        m_picture = new QLabel;
        m_picture->setFixedSize(kPictureSize, kPictureSize);
        m_picture->hide();
    }
}

TGrapheMan *TVideoMan::OwningSession(TVideoSource *source) const
{
    // Requires a non-null source; the root chunk of its parent chain carries the session.
    TGraphChunk *root = source;
    while (root->Parent)
        root = root->Parent;
    return root->OwningSession;
}

bool TVideoMan::AttachSource(TVideoSource *source)
{
    // The placeholder is never "already attached": attaching it reports no video.
    if (source == m_source && source && source != placeholders::NoVideo())
        return true;
    ClearWindow();
    m_source = source;
    // A null source is treated like the placeholder: no video is shown and false returned.
    if (!source || source == placeholders::NoVideo()) {
        m_source = placeholders::NoVideo();
        ShowNoVideo();
        return false;
    }
    // Any std::exception thrown while attaching or connecting counts as a failure.
    bool ok = false;
    try {
        m_session = OwningSession(source);
        if (m_session) {
            m_decoders.SetSession(m_session);
            m_session->SetRendererStateFilter(Renderer());
            ok = source->Attach(m_session, [this](const TNvMessage &m) { PostMessage(m); });
        }
        if (ok) {
            SetGraph(nullptr);
            SetGraph(m_session->Graph());
            if (TFramesNotifier *notifier = FramesNotifier())
                notifier->SetPositionReports(true);
            // Looked up by major type, subtype and format type; kept in m_preference so
            // DetachSource can release it.
            m_preference = decoders::VideoPreferences().Find(
                {source->MajorType, source->SubType, source->FormatType});
            m_decoders.SetPreferredDecoder(m_preference);
            ok = m_decoders.Connect(source->NotifierFilter, Renderer());
        }
        if (ok) {
            const TFilterRec *current = m_decoders.CurrentDecoder();
            // A successful connect without a current decoder reports "No Video decoder".
            NotifyDecoder(current ? current->Name : kNoVideoDecoder);
            m_state = dsVideo;
            if (TNotifier *own = source->SourceNotifier())
                own->SetVideoReports(true);
            // When the session is a TDVMan without a DV notifier, this source becomes its DV
            // source.
            if (auto *relay = qobject_cast<TDVMan *>(m_session.data());
                relay && !relay->AttachedDVNotifier())
                relay->AttachDVSource(source);
        }
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        // DetachSource(true) first shows the no-video message, and ShowBadVideo replaces it, so
        // the state ends as dsBadVideo.
        DetachSource(true);
        ShowBadVideo();
        return false;
    }
    // Called before ShowVideo, so listeners are wired before the picture is shown.
    if (OnSourceAttached)
        OnSourceAttached(source, m_session);
    ShowVideo();
    return true;
}

bool TVideoMan::PresentFrame(GstSample *sample, qint64 position)
{
    const TFramesNotifier *notifier = FramesNotifier();
    // A frame number is given only for a duration above 1, else -1; position 800000 with duration
    // 400000 gives frame 2.
    const qint64 duration = notifier ? notifier->FrameDuration() : 1;
    return Sink() &&
           Sink()->PresentSample(sample, {position, duration > 1 ? position / duration : -1});
}

bool TVideoMan::DetachSource(bool showMessage)
{
    // Reported even when nothing is attached, so listeners always see the no-video state after a
    // detach.
    NotifyDecoder(kNoVideoDecoder);
    if (OnNotifyVideoFormat)
        OnNotifyVideoFormat(QStringLiteral("No Video"));
    ClearWindow();
    bool result = true;
    TVideoSource *source = m_source;
    if (m_session && source && source != placeholders::NoVideo()) {
        if (OnSourceDetached)
            OnSourceDetached(source, m_session);
        auto *relay = qobject_cast<TDVMan *>(m_session.data());
        // The DV notifiers are unhooked only when the relay's notifier is this source's frames
        // notifier element.
        if (relay && relay->AttachedDVNotifier() &&
            relay->AttachedDVNotifier() ==
                (source->FramesNotifier() ? source->FramesNotifier()->Element() : nullptr))
            relay->AttachDVNotifiers(nullptr, nullptr);
        // The chain comes out before the decoders are released and the source detached.
        m_session->RemoveChainBetween(Renderer(), source->NotifierFilter);
        m_decoders.Release();
        if (m_preference)
            TFilterRecs::Global().ReleaseInstance(m_preference);
        m_preference = nullptr;
        if (TNotifier *seeing = source->FramesNotifier())
            seeing->SetVideoWindow({});
        result = source->Detach();
        m_decoders.SetSession(nullptr);
        // A frame still on its way while the chain came out must not stay.
        ClearWindow();
    }
    // Without a message, dsVideo falls back to dsNoVideo while dsBadVideo is kept along with its
    // shown text.
    m_source = placeholders::NoVideo();
    if (showMessage)
        ShowNoVideo();
    else if (m_state == dsVideo)
        m_state = dsNoVideo;
    // Every inlay value becomes invalid, so the next source starts with none.
    m_inlay = TInlayValues{};
    return result;
}

void TVideoMan::PrepareForFile()
{
    if (m_source && m_source != placeholders::NoVideo())
        if (TNotifier *notifier = m_source->SourceNotifier())
            notifier->ResetReports();
    // The frames notifier outlives the file: the next one has its own first frame.
    if (TFramesNotifier *frames = FramesNotifier())
        frames->ResetStreamStart();
    m_decoders.Reset();
}

void TVideoMan::SetForcedAspect(int mode)
{
    // Out-of-range modes are clamped: 7 becomes 3 and -1 becomes 0.
    m_forcedAspect = qBound(0, mode, 3);
    ApplyAspect();
}

void TVideoMan::ApplyAspect()
{
    // Applied only while video shows; ShowVideo applies it again when the state changes.
    if (m_state != dsVideo)
        return;
    const QPoint pair = AspectPairFor(m_videoData, m_forcedAspect);
    SetAspect(pair.x(), pair.y());
}

void TVideoMan::ReportFormat()
{
    if (OnNotifyVideoFormat)
        OnNotifyVideoFormat(FormatReportText(m_formatText, m_resolutionText, ShownOrientation()));
}

void TVideoMan::OrientationChanged()
{
    // The stream's own report came before its first frame showed the turn.
    if (m_state == dsVideo && !m_resolutionText.isEmpty())
        ReportFormat();
}

void TVideoMan::WndProc(const TNvMessage &message)
{
    switch (message.msg) {
    case kNvMsgVideoData:
        if (message.data.canConvert<TVideoData>())
            m_videoData = message.data.value<TVideoData>();
        // The data is stored for any wParam; 2 reports format and resolution, 4 applies the
        // aspect, and neither calls OnInlayValues.
        if (message.wParam == 2) {
            m_resolutionText = m_videoData.resolutionText;
            m_formatText = m_videoData.formatText;
            ReportFormat();
        } else if (message.wParam == 4) {
            ApplyAspect();
        }
        return;
    case kNvMsgDVCodeEntry:
        m_inlay.dvCode = message.data.value<TDVCodeEntry>();
        m_inlay.dvCodeValid = true;
        break;
    case kNvMsgFrameTimeStamp:
        m_inlay.timeStamp = message.data.toString();
        m_inlay.timeStampValid = true;
        break;
    case kNvMsgRealDateTime:
        m_inlay.realDateTime = message.data.toDouble();
        m_inlay.realDateTimeValid = true;
        break;
    case kNvMsgImageNumber:
        m_inlay.imageNumber = message.wParam;
        m_inlay.imageNumberValid = true;
        break;
    case kNvMsgVideoFileName:
        m_inlay.fileName = message.data.toString();
        m_inlay.fileNameValid = true;
        break;
    default:
        // Other messages go to the base class and do not fire OnInlayValues.
        TWindowLessMan::WndProc(message);
        return;
    }
    if (OnInlayValues)
        OnInlayValues();
}

void TVideoMan::ShowMessage(TDisplayState state, const TErrorPanelEvent &event,
                            const QString &defaultText, const QPixmap &picture)
{
    m_state = state;
    QString text = defaultText;
    // The event may rewrite the default text before it is shown.
    if (event)
        event(text);
    m_label->SetRichText(text);
    m_picture->setPixmap(picture);
    Relayout();
}

void TVideoMan::ShowNoVideo()
{
    ShowMessage(dsNoVideo, OnNoVideoStream, kNoVideoText, NoVideoPicture());
}

void TVideoMan::ShowBadVideo()
{
    ShowMessage(dsBadVideo, OnBadVideoStream, kBadVideoText, BadVideoPicture());
}

void TVideoMan::ShowVideo()
{
    m_state = dsVideo;
    m_label->hide();
    m_picture->hide();
    ApplyAspect();
    Relayout();
}

void TVideoMan::SetleHeight(int height)
{
    m_leHeight = height;
    Relayout();
}

void TVideoMan::SetWindow(QWidget *control)
{
    // Controls destroyed with an earlier window are recreated and reparented before the base class
    // takes the new window; the state is then shown again.
    CreateMessageControls();
    m_label->setParent(control);
    m_picture->setParent(control);
    TWindowLessMan::SetWindow(control);
    if (control) {
        if (m_state == dsNoVideo)
            ShowNoVideo();
        else if (m_state == dsBadVideo)
            ShowBadVideo();
        else
            ShowVideo();
        control->update();
    }
}

void TVideoMan::Relayout()
{
    QWidget *w = CurrentWindow();
    if (!w)
        return;
    TWindowLessMan::Relayout();
    // The messages live in the embedded window.
    QWidget *host = m_label ? m_label->parentWidget() : nullptr;
    if (!host)
        return;
    const bool message = m_state != dsVideo;
    const int width = host->width(), height = host->height();
    // The picture is centred horizontally, then vertically above the label: a 640x480 host with
    // leHeight 32 puts the label at y=440 and the picture at (224, 124).
    m_picture->move((width - kPictureSize) / 2, 0);
    m_label->setGeometry(8, height - m_leHeight - 8, width - 16, m_leHeight);
    m_picture->move(m_picture->x(), (m_label->y() - kPictureSize) / 2);
    m_label->setPalette(host->palette());
    // The label stays hidden in a host 16 pixels wide or less, where its width would not be
    // positive.
    m_label->setVisible(message && width > 16);
    m_picture->setVisible(message);
    if (message) {
        m_label->raise();
        m_picture->raise();
    }
    m_label->update();
}

bool TVideoMan::LoadDecoderPreferences(TNorvanePreferences &store)
{
    // Returns false when the section cannot be opened; CloseSection is called only after a
    // successful open.
    if (!store.OpenSection(QStringLiteral("VideoDecoders")))
        return false;
    const bool ok = decoders::VideoPreferences().Load(store);
    store.CloseSection();
    return ok;
}

bool TVideoMan::SaveDecoderPreferences(TNorvanePreferences &store)
{
    if (!store.OpenSection(QStringLiteral("VideoDecoders")))
        return false;
    const bool ok = decoders::VideoPreferences().Save(store);
    store.CloseSection();
    return ok;
}
