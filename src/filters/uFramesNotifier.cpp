#include "uFramesNotifier.h"

#include "mf/mfGraph.h"
#include "mf/uPositionText.h"
#include "uFilterMessages.h"
#include "uFrameAllocator.h"
#include "uFrameMeta.h"

#include <QMutexLocker>

namespace {

constexpr qint64 kNsPerRefTime = 100;
constexpr qint64 kDefaultFrameDuration = 100'000;

const TFilterClassInfo kClassInfo = {
    "KadrexFramesNotifier",
    TFramesNotifier::FactoryName,
    TFramesNotifier::FriendlyName,
    TFramesNotifier::ClassId,
    "Time-stamps decoded video frames and stops at precise-seek targets",
    []() -> TInPlaceFilter * { return new TFramesNotifier; }};

bool validSlot(int slot)
{
    return slot >= 0 && slot < TFramesNotifier::TargetSlots;
}

} // namespace

bool TFramesNotifier::Register()
{
    return RegisterInPlaceFilter(kClassInfo);
}

GstElement *TFramesNotifier::Create(const char *name)
{
    if (!Register())
        return nullptr;
    return gst_element_factory_make(FactoryName, name);
}

TFramesNotifier *TFramesNotifier::From(GstElement *element)
{
    return dynamic_cast<TFramesNotifier *>(TInPlaceFilter::FromElement(element));
}

qint64 TFramesNotifier::SnapToFrame(qint64 position, qint64 frameDuration)
{
    qint64 snapped = (position / frameDuration) * frameDuration;
    if (2 * (position - snapped) > frameDuration)
        snapped += frameDuration;
    return snapped;
}

void TFramesNotifier::ArmTarget(int slot, qint64 target)
{
    if (!validSlot(slot))
        return;
    m_targets[slot].target = target;
    m_targets[slot].armed = true;
}

void TFramesNotifier::DisarmTarget(int slot)
{
    if (!validSlot(slot))
        return;
    m_targets[slot].armed = false;
    m_skipBefore = -1;
}

void TFramesNotifier::SetSkipBefore(qint64 position)
{
    m_skipBefore = position;
    m_skipPending = position >= 0;
}

bool TFramesNotifier::TargetArmed(int slot) const
{
    return validSlot(slot) && m_targets[slot].armed;
}

void TFramesNotifier::SetTargetWindow(int slot, TMessageSink sink)
{
    if (validSlot(slot))
        m_targets[slot].window.Set(std::move(sink));
}

void TFramesNotifier::SetFrameTap(TFrameTap tap)
{
    QMutexLocker locker(&m_tapLock);
    m_tap = std::move(tap);
}

void TFramesNotifier::StartStreaming()
{
    // The decoder renders into a pool of frame memory that goes downstream
    // without the copy GstVideoDecoder makes of a frame it still refers to.
    if (!m_allocationProbe)
        m_allocationProbe = gst_pad_add_probe(
            GST_BASE_TRANSFORM_SINK_PAD(BaseTransform()), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
            [](GstPad *, GstPadProbeInfo *info, gpointer) {
                GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
                if ((info->type & GST_PAD_PROBE_TYPE_PULL) &&
                    GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION)
                    frameallocator::OfferPool(query);
                return GST_PAD_PROBE_OK;
            },
            nullptr, nullptr);
    gst_segment_init(&m_segment, GST_FORMAT_UNDEFINED);
    m_firstSample = true;
    m_lastPositionText.clear();
}

void TFramesNotifier::NewSegment(const GstSegment &segment)
{
    m_segment = segment;
    m_firstSample = true;
    // The decoder passes the segment on with the first frame it finishes
    // after a seek, clipped or not, so this is the time to tell it. Frames
    // before the segment's start have no running time: the decoder decodes
    // them all, whatever it is told.
    m_skipPending = false;
    SendSkipQos();
}

bool TFramesNotifier::SetMediaType(GstCaps *caps)
{
    WatchUpstreamDecoder(); // the chain is linked and its decoder streaming
    TVideoData data;
    DescribeVideoType(MediaTypeFromCaps(caps), data);
    if (data.avgTimePerFrame == 0)
        data.avgTimePerFrame = kDefaultFrameDuration;
    {
        QMutexLocker locker(&m_videoLock);
        m_videoData = data;
    }
    m_navigationWindow.Post({kNvMsgFrameDuration, data.avgTimePerFrame, 0, {}});
    return true;
}

bool TFramesNotifier::CheckInputType(GstCaps *caps)
{
    return caps && !gst_caps_is_empty(caps) &&
           gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
}

TVideoData TFramesNotifier::VideoData() const
{
    QMutexLocker locker(&m_videoLock);
    return m_videoData;
}

qint64 TFramesNotifier::PositionOf(GstBuffer *buffer, qint64 frameDuration)
{
    // A buffer without a time stamp is taken as the frame after the last one.
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return m_firstSample ? 0 : m_currentPosition + frameDuration;
    // Stream time, so that a segment of any start and base compares alike.
    qint64 streamTime = qint64(GST_BUFFER_PTS(buffer));
    if (m_segment.format == GST_FORMAT_TIME) {
        guint64 t = 0;
        const int sign = gst_segment_to_stream_time_full(&m_segment, GST_FORMAT_TIME,
                                                         GST_BUFFER_PTS(buffer), &t);
        streamTime = sign >= 0 ? qint64(t) : -qint64(t);
    }
    streamTime /= kNsPerRefTime;
    NoteStreamStart(streamTime);
    return streamTime - m_streamStart;
}

void TFramesNotifier::NoteStreamStart(qint64 streamTime)
{
    qint64 unknown = -1;
    if (!m_streamStart.compare_exchange_strong(unknown, qMax<qint64>(0, streamTime)))
        return;
    GstStructure *s = gst_structure_new(mf::kStreamStartMessage, "stream-time", G_TYPE_UINT64,
                                        guint64(m_streamStart * kNsPerRefTime), nullptr);
    gst_element_post_message(Element(), gst_message_new_element(GST_OBJECT(Element()), s));
}

void TFramesNotifier::CheckTargets(qint64 frameDuration)
{
    const qint64 position = m_currentPosition;
    for (TTarget &slot : m_targets) {
        if (!slot.armed)
            continue;
        const qint64 target = slot.target;
        if (position < target - frameDuration / 2)
            continue;
        bool armed = true;
        if (!slot.armed.compare_exchange_strong(armed, false))
            continue;
        // The target frame is the first one delivered and reported: switch both
        // on here rather than wait for the receiver to do it.
        m_deliver = true;
        m_positionReports = true;
        m_skipBefore = -1;
        GST_CAT_DEBUG_OBJECT(DebugCategory(), Element(), "target %lld reached at %lld",
                             static_cast<long long>(target), static_cast<long long>(position));
        slot.window.Post({kNvMsgTargetReached, target, position, {}});
    }
}

void TFramesNotifier::SendSkipQos()
{
    const qint64 before = m_skipBefore;
    if (before < 0 || m_streamStart < 0 || m_segment.format != GST_FORMAT_TIME)
        return;
    // The position back to the segment's running time, as the decoder
    // compares its frames' deadlines.
    const guint64 streamTime = guint64(before + m_streamStart) * kNsPerRefTime;
    const guint64 position =
        gst_segment_position_from_stream_time(&m_segment, GST_FORMAT_TIME, streamTime);
    const guint64 runningTime =
        GST_CLOCK_TIME_IS_VALID(position)
            ? gst_segment_to_running_time(&m_segment, GST_FORMAT_TIME, position)
            : GST_CLOCK_TIME_NONE;
    if (!GST_CLOCK_TIME_IS_VALID(runningTime))
        return; // before the segment: nothing in it to skip
    GST_CAT_DEBUG_OBJECT(DebugCategory(), Element(), "frames before %lld may go undecoded",
                         static_cast<long long>(before));
    gst_pad_push_event(GST_BASE_TRANSFORM_SINK_PAD(BaseTransform()),
                       gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, 0, runningTime));
}

void TFramesNotifier::ReportPosition(qint64 frameDuration)
{
    const qint64 position = m_currentPosition;
    const QString text = PositionToText(frameDuration, position);
    if (m_positionReports) {
        if (text != m_lastPositionText)
            m_videoWindow.Post({kNvMsgFrameTimeStamp, position, 0, text});
        m_navigationWindow.Post({kNvMsgPositionText, position, 0, text});
    }
    m_lastPositionText = text;
}

bool TFramesNotifier::TransformBuffer(GstBuffer *buffer)
{
    // A duration of 0 or less (not set yet) would divide by zero: count it as 1.
    const qint64 frameDuration = qMax<qint64>(m_frameDuration, 1);
    m_currentPosition = SnapToFrame(PositionOf(buffer, frameDuration), frameDuration);
    if (m_skipPending.exchange(false) && m_currentPosition < m_skipBefore)
        SendSkipQos();
    CheckTargets(frameDuration);
    ReportPosition(frameDuration);
    m_firstSample = false;
    // The frame carries its own position: to the sink, and into the frame
    // cache when it is dropped on the way to a target. Its number only once
    // the frame duration is known (1 until then).
    SetFramePosition(
        buffer, {m_currentPosition, frameDuration > 1 ? m_currentPosition / frameDuration : -1});
    {
        QMutexLocker locker(&m_tapLock);
        if (m_tap)
            m_tap(buffer, m_currentPosition);
    }
    return m_deliver;
}

TFramesNotifier::~TFramesNotifier()
{
    WatchKeyFrames(nullptr);
}

namespace {

// Whether an element decodes compressed video: a filter behind the decoder
// may call itself a decoder too, but takes decoded frames in.
bool decodesCompressedVideo(GstElement *element, GstPad *input)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    if (!factory || !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER))
        return false;
    GstCaps *caps = gst_pad_get_current_caps(input);
    const bool compressed = caps && !gst_caps_is_empty(caps) &&
                            !gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
    if (caps)
        gst_caps_unref(caps);
    return compressed;
}

// The input of the nearest decoder of compressed video upstream of pad (a
// reference), or null.
GstPad *upstreamDecoderInput(GstPad *pad)
{
    GstPad *peer = gst_pad_get_peer(pad);
    for (int hop = 0; peer && hop < 8; ++hop) {
        GstElement *element = gst_pad_get_parent_element(peer);
        gst_object_unref(peer);
        peer = nullptr;
        GstPad *input = element ? gst_element_get_static_pad(element, "sink") : nullptr;
        const bool decoder = input && decodesCompressedVideo(element, input);
        if (element)
            gst_object_unref(element);
        if (decoder || !input)
            return input;
        peer = gst_pad_get_peer(input);
        gst_object_unref(input);
    }
    if (peer)
        gst_object_unref(peer);
    return nullptr;
}

} // namespace

void TFramesNotifier::WatchUpstreamDecoder()
{
    GstPad *input = upstreamDecoderInput(GST_BASE_TRANSFORM_SINK_PAD(BaseTransform()));
    WatchKeyFrames(input);
    if (input)
        gst_object_unref(input);
}

void TFramesNotifier::WatchKeyFrames(GstPad *decoderInput)
{
    QMutexLocker locker(&m_keyPadLock);
    if (decoderInput == m_keyPad)
        return; // the same decoder: what it has shown still holds
    if (m_keyPad) {
        gst_pad_remove_probe(m_keyPad, m_keyProbe);
        gst_object_unref(m_keyPad);
        m_keyPad = nullptr;
        m_keyProbe = 0;
    }
    m_keyFrames.Clear();
    if (!decoderInput)
        return;
    gst_segment_init(&m_keySegment, GST_FORMAT_UNDEFINED);
    if (GstEvent *segment = gst_pad_get_sticky_event(decoderInput, GST_EVENT_SEGMENT, 0)) {
        gst_event_copy_segment(segment, &m_keySegment); // streaming already
        gst_event_unref(segment);
    }
    m_keyPad = GST_PAD(gst_object_ref(decoderInput));
    m_keyProbe = gst_pad_add_probe(m_keyPad,
                                   GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                                   &TFramesNotifier::OnDecoderInput, this, nullptr);
}

GstPadProbeReturn TFramesNotifier::OnDecoderInput(GstPad *, GstPadProbeInfo *info, gpointer self)
{
    auto *notifier = static_cast<TFramesNotifier *>(self);
    if (info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT)
            gst_event_copy_segment(event, &notifier->m_keySegment);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT ||
            GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
            notifier->m_keyFrames.Break();
        return GST_PAD_PROBE_OK;
    }
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ||
        !GST_BUFFER_PTS_IS_VALID(buffer) || notifier->m_keySegment.format != GST_FORMAT_TIME)
        return GST_PAD_PROBE_OK;
    guint64 t = 0;
    if (gst_segment_to_stream_time_full(&notifier->m_keySegment, GST_FORMAT_TIME,
                                        GST_BUFFER_PTS(buffer), &t) > 0)
        notifier->m_keyFrames.Note(qint64(t) / kNsPerRefTime);
    return GST_PAD_PROBE_OK;
}

bool TFramesNotifier::SeekStartsAtOrBefore(qint64 seekPosition, qint64 head) const
{
    const qint64 start = m_streamStart;
    if (start < 0)
        return false;
    // Half a frame of slack: key frame times are not snapped, positions are.
    const qint64 slack = qMax<qint64>(m_frameDuration, 1) / 2;
    return m_keyFrames.SeekStartsAtOrBefore(seekPosition + start, head + start + slack);
}
