/*
 * Builds a GStreamer video sink as a GObject subtype registered at run time, and each element
 * instance owns a TVideoSink. Caps set the video info under the object lock, and stream-start and
 * tag events set the orientation. Each rendered buffer is mapped into a QImage and held as the
 * single newest frame, together with its position, DV codes, display size and orientation. The
 * listener is then called unless a repaint is still pending. Taking the frame re-arms the
 * listener, and PresentSample feeds cached samples through the same Hold path, converting them to
 * BGRx first.
 */
#include "uVideoSink.h"

#include <gst/video/gstvideosink.h>
#include <gst/video/video.h>

#include <QMutexLocker>

GST_DEBUG_CATEGORY_STATIC(videoSinkDebug);

namespace {

// The parent must come first so that a GObject pointer can be reinterpreted as this struct. sink
// is made in instanceInit and deleted in finalize, and info is read and written only under the
// object lock.
struct TVideoSinkInstance {
    GstVideoSink parent;
    TVideoSink *sink;
    GstVideoInfo info;
};

struct TVideoSinkClass {
    GstVideoSinkClass parent;
};

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE("BGRx")));

// Set once in classInit and used to chain finalize and event to the base classes.
GstVideoSinkClass *parentClass = nullptr;

TVideoSinkInstance *instanceOf(gpointer object)
{
    return reinterpret_cast<TVideoSinkInstance *>(object);
}

// A QImage over a mapped frame; the map (which holds a reference to the
// buffer) lives as long as the image or any copy of it.
QImage imageOver(GstBuffer *buffer, const GstVideoInfo &info)
{
    // The frame lives on the heap because it must outlive this call. When mapping fails, it is
    // freed and a null image is returned, which Hold skips with a warning.
    auto *frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, const_cast<GstVideoInfo *>(&info), buffer, GST_MAP_READ)) {
        delete frame;
        return {};
    }
    auto release = [](void *data) {
        auto *mapped = static_cast<GstVideoFrame *>(data);
        gst_video_frame_unmap(mapped);
        delete mapped;
    };
    // The QImage wraps the mapped memory without copying it, and release runs when its last copy
    // goes. Passing the stride keeps padded rows aligned.
    return QImage(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)),
                  GST_VIDEO_FRAME_WIDTH(frame), GST_VIDEO_FRAME_HEIGHT(frame),
                  GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_RGB32, release, frame);
}

} // namespace

struct TVideoSinkGlue {
    static void instanceInit(GTypeInstance *instance, gpointer)
    {
        auto *self = instanceOf(instance);
        self->sink = new TVideoSink;
        // Set before any virtual method can run on the instance, so that Hold can log against it.
        self->sink->m_element = GST_ELEMENT(instance);
        gst_video_info_init(&self->info);
    }

    static void finalize(GObject *object)
    {
        delete instanceOf(object)->sink;
        instanceOf(object)->sink = nullptr;
        G_OBJECT_CLASS(parentClass)->finalize(object);
    }

    static gboolean setCaps(GstBaseSink *base, GstCaps *caps)
    {
        GstVideoInfo info;
        if (!gst_video_info_from_caps(&info, caps))
            return FALSE;
        // The info is replaced whole under the lock, and showFrame copies it out under the same
        // lock, so a frame is never mapped with half-written info.
        GST_OBJECT_LOCK(base);
        instanceOf(base)->info = info;
        GST_OBJECT_UNLOCK(base);
        return TRUE;
    }

    // Tags run ahead of the frames they describe; a new stream starts upright.
    static gboolean event(GstBaseSink *base, GstEvent *event)
    {
        TVideoSink *sink = instanceOf(base)->sink;
        if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START) {
            // Without this reset, a new stream that has no orientation tag would inherit the
            // rotation of the previous stream.
            sink->SetOrientation({});
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
            GstTagList *tags = nullptr;
            gst_event_parse_tag(event, &tags);
            gchar *orientation = nullptr;
            // A tag list without the orientation tag leaves the current orientation alone, while
            // an unknown value resets it to identity.
            if (tags && gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation)) {
                sink->SetOrientation(VideoOrientationFromTag(QString::fromUtf8(orientation)));
                g_free(orientation);
            }
        }
        return GST_BASE_SINK_CLASS(parentClass)->event(base, event);
    }

    static GstFlowReturn showFrame(GstVideoSink *video, GstBuffer *buffer)
    {
        GST_OBJECT_LOCK(video);
        const GstVideoInfo info = instanceOf(video)->info;
        GST_OBJECT_UNLOCK(video);
        // OK is returned even when the frame could not be mapped, so a skipped frame never stops
        // the pipeline.
        instanceOf(video)->sink->ShowFrame(buffer, info);
        return GST_FLOW_OK;
    }

    static void classInit(gpointer klass, gpointer)
    {
        parentClass = GST_VIDEO_SINK_CLASS(g_type_class_peek_parent(klass));
        G_OBJECT_CLASS(klass)->finalize = finalize;
        GstElementClass *elementClass = GST_ELEMENT_CLASS(klass);
        gst_element_class_set_metadata(elementClass, TVideoSink::FriendlyName, "Sink/Video",
                                       "Hands the newest frame to the video window", "Norvane");
        // FactoryClassIdOf reads this "class-id" entry to give the sink's factory its identifier.
        gst_element_class_add_metadata(elementClass, "class-id", TVideoSink::ClassId);
        gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
        GST_BASE_SINK_CLASS(klass)->set_caps = setCaps;
        GST_BASE_SINK_CLASS(klass)->event = event;
        GST_VIDEO_SINK_CLASS(klass)->show_frame = showFrame;
    }
};

bool TVideoSink::Register()
{
    // The static mutex keeps two threads from registering the type at once, since GLib refuses a
    // second registration of the same name.
    static QMutex lock;
    QMutexLocker locker(&lock);
    GType type = g_type_from_name("KadrexVideoSink");
    if (type == 0) {
        GST_DEBUG_CATEGORY_INIT(videoSinkDebug, FactoryName, 0, FriendlyName);
        const GTypeInfo typeInfo = {sizeof(TVideoSinkClass),
                                    nullptr,
                                    nullptr,
                                    TVideoSinkGlue::classInit,
                                    nullptr,
                                    nullptr,
                                    sizeof(TVideoSinkInstance),
                                    0,
                                    TVideoSinkGlue::instanceInit,
                                    nullptr};
        type = g_type_register_static(GST_TYPE_VIDEO_SINK, "KadrexVideoSink", &typeInfo,
                                      GTypeFlags(0));
    }
    GstElementFactory *factory = gst_element_factory_find(FactoryName);
    // The name counts as registered only when it already leads to this type; otherwise a
    // plugin-less registration is tried.
    const bool registered = factory && gst_element_factory_get_element_type(factory) == type;
    if (factory)
        gst_object_unref(factory);
    return registered || gst_element_register(nullptr, FactoryName, GST_RANK_NONE, type);
}

GstElement *TVideoSink::Create(const char *name)
{
    if (!Register())
        return nullptr;
    return gst_element_factory_make(FactoryName, name);
}

TVideoSink *TVideoSink::From(GstElement *element)
{
    const GType type = g_type_from_name("KadrexVideoSink");
    // Null is returned for a null element, before registration, and for an element of any other
    // type, so any element may be passed.
    if (!element || type == 0 || !G_TYPE_CHECK_INSTANCE_TYPE(element, type))
        return nullptr;
    return instanceOf(element)->sink;
}

void TVideoSink::SetFrameListener(TFrameListener listener)
{
    QMutexLocker locker(&m_listenerLock);
    m_listener = std::move(listener);
}

void TVideoSink::ShowFrame(GstBuffer *buffer, const GstVideoInfo &info)
{
    // After prerolling, the base class renders the preroll buffer once more
    // when playing starts: it is the frame already held (whose reference
    // keeps the pointer from being reused), not a new one.
    {
        QMutexLocker locker(&m_frameLock);
        if (buffer == m_heldBuffer)
            return;
    }
    Hold(buffer, info, FramePositionOf(buffer), FrameDVCodesOf(buffer));
}

void TVideoSink::Hold(GstBuffer *buffer, const GstVideoInfo &info, const TFramePosition &position,
                      const TFrameDVCodes &dvCodes)
{
    // Mapping and wrapping happen here, outside the lock, so the UI thread
    // never waits for more than a swap. The map holds its own reference.
    QImage image = imageOver(buffer, info);
    if (image.isNull()) {
        GST_CAT_WARNING_OBJECT(videoSinkDebug, m_element, "cannot map a frame");
        return;
    }
    {
        // Zero pixel-aspect terms count as 1, and qint64 keeps the product from overflowing. For
        // example, 720x576 at 16/15 gives 768x576.
        const int parN = qMax(GST_VIDEO_INFO_PAR_N(&info), 1);
        const int parD = qMax(GST_VIDEO_INFO_PAR_D(&info), 1);
        const QSize display(int(qint64(image.width()) * parN / parD), image.height());
        TVideoFrame frame{std::move(image), position, dvCodes, ++m_received, display, {}};
        QMutexLocker locker(&m_frameLock);
        // The orientation is read under the lock SetOrientation writes, so the frame and its size
        // agree. The size is turned after the aspect is applied: 768x576 turned once becomes
        // 576x768.
        frame.orientation = m_orientation;
        frame.displaySize = OrientedSize(display, m_orientation);
        std::swap(m_frame, frame);
        m_heldBuffer = buffer;
    } // the replaced frame is released outside the lock
    // exchange returns the earlier value. When a repaint is already pending, the listener is not
    // called again, and the window will take this newer frame anyway. The call runs under
    // m_listenerLock, so SetFrameListener waits for it to finish.
    if (m_repaintQueued.exchange(true))
        return;
    QMutexLocker locker(&m_listenerLock);
    if (m_listener)
        m_listener();
}

bool TVideoSink::PresentSample(GstSample *sample, const TFramePosition &position)
{
    // A missing sample, caps or buffer returns false, and nothing is held.
    GstCaps *caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstVideoInfo info;
    if (!caps || !gst_sample_get_buffer(sample) || !gst_video_info_from_caps(&info, caps))
        return false;
    GstSample *bgrx = nullptr;
    if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx) {
        // Only the format changes, not the size, and the conversion waits at most one second.
        GstCaps *wanted =
            gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                info.width, "height", G_TYPE_INT, info.height, nullptr);
        bgrx = gst_video_convert_sample(sample, wanted, GST_SECOND, nullptr);
        gst_caps_unref(wanted);
        // The info is read again from the converted caps, so its format and stride describe the
        // buffer actually mapped.
        if (!bgrx || !gst_video_info_from_caps(&info, gst_sample_get_caps(bgrx))) {
            if (bgrx)
                gst_sample_unref(bgrx);
            return false;
        }
    }
    // The conversion may leave the codes behind: they come from the original.
    Hold(gst_sample_get_buffer(bgrx ? bgrx : sample), info, position,
         FrameDVCodesOf(gst_sample_get_buffer(sample)));
    if (bgrx)
        gst_sample_unref(bgrx);
    return true;
}

void TVideoSink::SetOrientation(const TVideoOrientation &orientation)
{
    QMutexLocker locker(&m_frameLock);
    m_orientation = orientation;
}

TVideoFrame TVideoSink::TakeFrame()
{
    // The flag is cleared before the frame is read, so a frame arriving in between calls the
    // listener again. The cost is at worst an extra repaint, and a frame is never missed.
    m_repaintQueued = false;
    return CurrentFrame();
}

TVideoFrame TVideoSink::CurrentFrame() const
{
    QMutexLocker locker(&m_frameLock);
    return m_frame;
}

void TVideoSink::ClearFrame()
{
    // old is declared before the locker, so it is destroyed after the lock is released.
    TVideoFrame old;
    QMutexLocker locker(&m_frameLock);
    std::swap(m_frame, old);
    // Cleared so that a later buffer at the same address is not mistaken for the held one and
    // skipped.
    m_heldBuffer = nullptr;
}
