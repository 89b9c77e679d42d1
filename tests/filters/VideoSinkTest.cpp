/*
 * Checks the video sink element, which turns raw BGRx video into Qt images and keeps them as its
 * current frame, with a serial number, a frame position label and a display orientation. The
 * VideoSinkHarness fixture wraps one sink in a GstHarness with sync off and counts the listener's
 * calls, so tests push buffers and events directly and read the frame back through TakeFrame or
 * CurrentFrame. The chain tests instead parse pipelines by the elements' factory names, which
 * needs Register to have run first, and wait for preroll. The orientation tests compare the sink's
 * turned frame with videoflip's output for all eight image-orientation tags.
 */
#include "filters/uFrameMeta.h"
#include "filters/uFramesNotifier.h"
#include "filters/uVideoSink.h"

#include <gst/check/gstharness.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Frame size for the harness tests; the caps strings pushed there spell the same 4x2 out by hand,
// so both must change together.
constexpr int kWidth = 4, kHeight = 2;

// A BGRx frame whose every pixel is value (blue byte first).
GstBuffer *bgrxFrame(quint32 value, qint64 pts)
{
    // Four bytes per BGRx pixel: a 4x2 frame takes 32 bytes, the size the negotiated caps imply.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, kWidth * kHeight * 4, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int i = 0; i < kWidth * kHeight; ++i)
        reinterpret_cast<quint32 *>(map.data)[i] = value;
    gst_buffer_unmap(buffer, &map);
    // Timestamps are in nanoseconds; the tests step by 40 ms, one frame at the caps' 25/1 rate.
    GST_BUFFER_PTS(buffer) = GstClockTime(pts);
    return buffer;
}

class VideoSinkHarness : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GstElement *element = TVideoSink::Create();
        ASSERT_NE(element, nullptr);
        // With sync off the sink renders each buffer when it is pushed instead of waiting for its
        // timestamp on the clock.
        g_object_set(element, "sync", FALSE, nullptr);
        h = gst_harness_new_with_element(element, "sink", nullptr);
        sink = TVideoSink::From(h->element);
        ASSERT_NE(sink, nullptr);
        // The listener counts notifications and captures this, which is why TearDown clears it
        // before the harness goes away.
        sink->SetFrameListener([this] { ++repaints; });
    }
    void TearDown() override
    {
        // Both checks cover a SetUp that stopped at a failed assertion, leaving sink or h null.
        if (sink)
            sink->SetFrameListener({});
        if (h)
            gst_harness_teardown(h);
    }

    GstHarness *h = nullptr;
    TVideoSink *sink = nullptr;
    // Number of listener calls so far, compared with the number of frames pushed.
    int repaints = 0;
};

TEST_F(VideoSinkHarness, KeepsTheNewestFrameAndQueuesOneRepaint)
{
    gst_harness_set_src_caps_str(h, "video/x-raw,format=BGRx,width=4,height=2,framerate=25/1");
    // The first frame is labelled with a position, but the second replaces it before anything
    // takes it, so the frame taken below is the unlabelled second one.
    GstBuffer *labelled = bgrxFrame(0x00112233, 0);
    SetFramePosition(labelled, {400'000, 1});
    ASSERT_EQ(gst_harness_push(h, labelled), GST_FLOW_OK);
    ASSERT_EQ(gst_harness_push(h, bgrxFrame(0x00445566, 40'000'000)), GST_FLOW_OK);
    EXPECT_EQ(repaints, 1) << "a second frame before the first was taken queues nothing";

    TVideoFrame frame = sink->TakeFrame();
    ASSERT_FALSE(frame.IsNull());
    EXPECT_EQ(frame.image.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(frame.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(frame.image.pixel(3, 1), 0xFF445566u);
    // The serial counts every frame received, so the second push has serial 2 even though the
    // first was never taken.
    EXPECT_EQ(frame.serial, 2u);
    EXPECT_FALSE(frame.position.Valid()) << "an unlabelled frame has no position";

    // This push, the first after TakeFrame, is the one that reaches the listener again.
    ASSERT_EQ(gst_harness_push(h, bgrxFrame(0x00778899, 80'000'000)), GST_FLOW_OK);
    EXPECT_EQ(repaints, 2) << "taking the frame re-arms the listener";
    // Checked after the third push: the taken frame still shows the second frame's pixels, not the
    // newer frame's.
    EXPECT_EQ(frame.image.pixel(0, 0), 0xFF445566u) << "a frame taken stays valid";
    // Three pushes, three counted, including the frame that was replaced without being taken.
    EXPECT_EQ(sink->FramesReceived(), 3u);

    sink->ClearFrame();
    EXPECT_TRUE(sink->CurrentFrame().IsNull());
}

TEST_F(VideoSinkHarness, RefusesOtherFormats)
{
    gst_harness_set_src_caps_str(h, "video/x-raw,format=I420,width=4,height=2,framerate=25/1");
    // 12 bytes is the I420 size of 4x2: 8 luma bytes plus 2 each of U and V. The sink accepts only
    // BGRx, so negotiation fails before any frame is stored or announced.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 12, nullptr);
    EXPECT_EQ(gst_harness_push(h, buffer), GST_FLOW_NOT_NEGOTIATED);
    EXPECT_EQ(repaints, 0);
}

TEST_F(VideoSinkHarness, PresentsAFrameFromElsewhereInItsOwnFormat)
{
    // PresentSample takes a sample from outside the pipeline, in a format the sink does not
    // negotiate, and converts it into its own frame.
    GstCaps *caps = gst_caps_from_string("video/x-raw,format=I420,width=16,height=16");
    // I420 at 16x16 takes 384 bytes: 256 of luma followed by 128 of chroma.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 16 * 16 * 3 / 2, nullptr);
    gst_buffer_memset(buffer, 0, 235, 16 * 16);           // white luma
    gst_buffer_memset(buffer, 16 * 16, 128, 16 * 16 / 2); // no chroma
    GstSample *sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    // The position label is passed in beside the sample rather than read from the buffer; its
    // number 5 comes back on the frame.
    ASSERT_TRUE(sink->PresentSample(sample, {2'000'000, 5}));
    const TVideoFrame frame = sink->CurrentFrame();
    EXPECT_EQ(frame.image.size(), QSize(16, 16));
    // Luma 235 with neutral chroma converts to near white, so the grey level at the centre is at
    // least 250.
    EXPECT_GE(qGray(frame.image.pixel(8, 8)), 250);
    EXPECT_EQ(frame.position.number, 5);
    EXPECT_EQ(repaints, 1);
    // gst_sample_new holds its own references to buffer and caps, so the test drops its three
    // references separately.
    gst_sample_unref(sample);
    gst_buffer_unref(buffer);
    gst_caps_unref(caps);
    EXPECT_FALSE(sink->PresentSample(nullptr, {}));
}

// The frames notifier labels each frame; the label survives the converter
// in front of the sink, also when the notifier had to copy a shared buffer.
TEST(VideoSinkChain, FramesCarryTheirPositionThroughConversion)
{
    // Both elements must be registered before the parser can find them by factory name.
    ASSERT_TRUE(TFramesNotifier::Register() && TVideoSink::Register());
    // videoconvert turns the I420 input into the sink's BGRx, so the notifier's label must survive
    // conversion to reach the frame.
    GstHarness *h = gst_harness_new_parse(
        "kadrexframesnotifier name=fn ! videoconvert ! kadrexvideosink name=vs sync=false");
    // gst_bin_get_by_name returns new references, released at the end.
    GstElement *fn = gst_bin_get_by_name(GST_BIN(h->element), "fn");
    GstElement *vs = gst_bin_get_by_name(GST_BIN(h->element), "vs");
    TFramesNotifier *notifier = TFramesNotifier::From(fn);
    TVideoSink *sink = TVideoSink::From(vs);
    ASSERT_TRUE(notifier && sink);
    // Frame duration in the same 100-ns units as the positions checked below: 400'000 is 40 ms,
    // one frame at 25/1.
    notifier->SetFrameDuration(400'000);
    gst_harness_set_src_caps_str(h, "video/x-raw,format=I420,width=16,height=16,framerate=25/1");

    for (int i = 0; i < 3; ++i) {
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 16 * 16 * 3 / 2, nullptr);
        gst_buffer_memset(buffer, 0, 0x80, 16 * 16 * 3 / 2);
        // The timestamp is built in 100-ns units and multiplied by 100 into nanoseconds: frame 2
        // gets 1'800'000 x 100 = 180'000'000 ns, while its expected position is 2 x 400'000 =
        // 800'000, starting from 0 and not from the 1'000'000 offset.
        GST_BUFFER_PTS(buffer) = GstClockTime((1'000'000 + i * 400'000) * 100);
        // An extra reference on the last buffer makes it non-writable, so the notifier must label
        // a copy; the check below reads the kept original.
        GstBuffer *kept = i == 2 ? gst_buffer_ref(buffer) : nullptr; // shared: not writable
        ASSERT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
        const TVideoFrame frame = sink->CurrentFrame();
        ASSERT_FALSE(frame.IsNull());
        EXPECT_EQ(frame.position.position, i * 400'000) << "frame " << i;
        EXPECT_EQ(frame.position.number, i);
        if (kept) {
            EXPECT_FALSE(FramePositionOf(kept).Valid()) << "the caller's buffer is left alone";
            gst_buffer_unref(kept);
        }
    }
    gst_object_unref(fn);
    gst_object_unref(vs);
    gst_harness_teardown(h);
}

// While paused the sink shows the preroll frame.
TEST(VideoSinkChain, ShowsThePrerollFrame)
{
    ASSERT_TRUE(TVideoSink::Register());
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc pattern=white num-buffers=5 ! video/x-raw,width=64,height=48 ! "
        "videoconvert ! kadrexvideosink name=vs",
        nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement *vs = gst_bin_get_by_name(GST_BIN(pipeline), "vs");
    // Going to PAUSED makes the sink preroll on the first buffer and hold it, so exactly one
    // frame, serial 1, is present; get_state waits up to five seconds for that.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    const TVideoFrame frame = TVideoSink::From(vs)->CurrentFrame();
    EXPECT_EQ(frame.serial, 1u);
    EXPECT_EQ(frame.image.size(), QSize(64, 48));
    EXPECT_EQ(frame.image.pixel(10, 10), 0xFFFFFFFFu);
    // Back to NULL before dropping the references, so the pipeline's streaming has stopped first.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(vs);
    gst_object_unref(pipeline);
}

// The pipeline prerolled; the element named `name` is handed to `read`.
template <typename F> void withPrerolled(const QString &launch, const char *name, F read)
{
    // Runs a pipeline to preroll, hands one named element to read while paused, then tears
    // everything down.
    GstElement *pipeline = gst_parse_launch(launch.toUtf8().constData(), nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), name);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // EXPECT rather than ASSERT, so read and the teardown still run when preroll times out.
    EXPECT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND),
              GST_STATE_CHANGE_SUCCESS);
    read(element);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(element);
    gst_object_unref(pipeline);
}

// An upright test picture (colour bars over other rows: no symmetry) whose
// stream says how to show it.
QString taggedSource(const char *orientation)
{
    // pixel-aspect-ratio 2/1 makes each stored pixel twice as wide on screen, so the 16x12 frame
    // displays as 32x12 before turning. The string ends in a link so the caller appends the
    // element under test.
    return QStringLiteral("videotestsrc pattern=smpte num-buffers=1 ! "
                          "video/x-raw,format=BGRx,width=16,height=12,pixel-aspect-ratio=2/1 ! "
                          "taginject tags=\"image-orientation=%1\" ! ")
        .arg(orientation);
}

// Parameterised by the image-orientation tag string, fed both to the tag injector and to
// VideoOrientationFromTag.
class VideoSinkOrientation : public ::testing::TestWithParam<const char *>
{
};

// The sink keeps the frame as decoded with the orientation its stream's tag
// asks for; turned, it is pixel for pixel what GStreamer's own videoflip makes.
TEST_P(VideoSinkOrientation, TurnsLikeVideoflip)
{
    ASSERT_TRUE(TVideoSink::Register());
    TVideoFrame frame;
    // The lambda copies the frame out while the pipeline is still paused.
    withPrerolled(taggedSource(GetParam()) + "kadrexvideosink name=vs", "vs",
                  [&](GstElement *vs) { frame = TVideoSink::From(vs)->CurrentFrame(); });
    ASSERT_FALSE(frame.IsNull());
    EXPECT_EQ(frame.image.size(), QSize(16, 12));
    const TVideoOrientation orientation = VideoOrientationFromTag(GetParam());
    EXPECT_EQ(frame.orientation, orientation);
    // The 2/1 pixel aspect doubles the width to 32, and OrientedSize then turns that size the way
    // the tag asks.
    EXPECT_EQ(frame.displaySize, OrientedSize(QSize(32, 12), orientation)); // aspect kept

    QImage reference;
    // The reference runs the same tagged source through videoflip, which reads the tag itself with
    // video-direction=auto.
    withPrerolled(taggedSource(GetParam()) + "videoflip video-direction=auto ! fakesink name=fs",
                  "fs", [&](GstElement *fs) {
                      GstSample *sample = nullptr;
                      // last-sample hands over a reference to the sample fakesink kept, released
                      // once the pixels are copied.
                      g_object_get(fs, "last-sample", &sample, nullptr);
                      ASSERT_NE(sample, nullptr);
                      GstVideoInfo info;
                      ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
                      GstMapInfo map;
                      GstBuffer *buffer = gst_sample_get_buffer(sample);
                      gst_buffer_map(buffer, &map, GST_MAP_READ);
                      // The mapped BGRx bytes are read as RGB32 with videoflip's stride, and
                      // copy() detaches the image from the buffer memory before it is unmapped.
                      reference = QImage(map.data, info.width, info.height, info.stride[0],
                                         QImage::Format_RGB32)
                                      .copy();
                      gst_buffer_unmap(buffer, &map);
                      gst_sample_unref(sample);
                  });
    // Turned and converted to RGB32 so its format matches the reference image.
    const QImage turned =
        OrientedImage(frame.image, orientation).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(turned, reference);
    // The painter's transform maps the frame onto the same picture.
    QImage painted(turned.size(), QImage::Format_RGB32);
    QPainter painter(&painted);
    painter.setTransform(OrientationTransform(frame.image.size(), orientation));
    painter.drawImage(0, 0, frame.image);
    painter.end();
    EXPECT_EQ(painted, reference);
}

// All eight orientation tags: four quarter-turn counts, each with and without a flip.
INSTANTIATE_TEST_SUITE_P(Tags, VideoSinkOrientation,
                         ::testing::Values("rotate-0", "rotate-90", "rotate-180", "rotate-270",
                                           "flip-rotate-0", "flip-rotate-90", "flip-rotate-180",
                                           "flip-rotate-270"));

// Orientation comes from tag events: one with an orientation sets it, one without leaves it, and a
// new stream start resets it to identity.
TEST_F(VideoSinkHarness, EachStreamStartsUpright)
{
    gst_harness_set_src_caps_str(h, "video/x-raw,format=BGRx,width=4,height=2,framerate=25/1");
    // rotate-90 becomes one quarter turn without a flip, and the 4x2 frame displays as 2x4.
    gst_harness_push_event(
        h, gst_event_new_tag(gst_tag_list_new(GST_TAG_IMAGE_ORIENTATION, "rotate-90", nullptr)));
    ASSERT_EQ(gst_harness_push(h, bgrxFrame(0x00112233, 0)), GST_FLOW_OK);
    EXPECT_EQ(sink->CurrentFrame().orientation, (TVideoOrientation{1, false}));
    EXPECT_EQ(sink->CurrentFrame().displaySize, QSize(2, 4));
    // Tags without an orientation (a decoder's own) leave it alone.
    gst_harness_push_event(h,
                           gst_event_new_tag(gst_tag_list_new(GST_TAG_VIDEO_CODEC, "x", nullptr)));
    ASSERT_EQ(gst_harness_push(h, bgrxFrame(0x00112233, 40'000'000)), GST_FLOW_OK);
    EXPECT_EQ(sink->CurrentFrame().orientation, (TVideoOrientation{1, false}));
    // A new stream start drops the orientation carried over from the earlier tag.
    gst_harness_push_event(h, gst_event_new_stream_start("next"));
    ASSERT_EQ(gst_harness_push(h, bgrxFrame(0x00112233, 80'000'000)), GST_FLOW_OK);
    EXPECT_TRUE(sink->CurrentFrame().orientation.IsIdentity());
    // An angle that is not a multiple of 90 gives no turn, and a tag cut short after the flip
    // prefix gives identity.
    EXPECT_FALSE(VideoOrientationFromTag("rotate-45").quarterTurns);
    EXPECT_TRUE(VideoOrientationFromTag("flip-rotate-").IsIdentity());
}

} // namespace
