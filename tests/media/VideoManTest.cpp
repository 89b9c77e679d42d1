// The video manager on real files: the messages when there is no video or it
// cannot be decoded, and an attached 16:9 MPEG-2 stream shown with its own
// display aspect, its format reported, detached again.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "actions/uScriptAction.h"
#include "filters/uFilterElements.h"
#include "media/uDVMan.h"
#include "media/uFileDevices.h"
#include "media/uMediaDevices.h"
#include "media/uMediaFactory.h"
#include "media/uVideoMan.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTransform>

namespace {

using testsupport::waitFor;

// Fixture: a TVideoMan drawing into a shown 480x360 panel and fed by file devices from a media
// factory bound to a TDVMan session; every decoder and format report the manager sends is appended
// to `decoders` and `formats` for the tests to check.
class VideoManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing inside SetUp skips the test body, so no test runs without the filter
        // elements registered.
        ASSERT_TRUE(RegisterFilterElements());
        factory.SetGrapheMan(&session);
        man.OnNotifyVideoDecoder = [this](const QString &name) { decoders << name; };
        man.OnNotifyVideoFormat = [this](const QString &text) { formats << text; };
        panel.resize(480, 360);
        man.SetWindow(&panel);
        panel.show();
    }
    void TearDown() override
    {
        // Detaching first, before the session stops, also runs after a failed test, so no test
        // leaves the manager attached to a source.
        man.DetachSource(false);
        session.Stop();
    }

    TVideoSource *videoOf(const QString &path)
    {
        // Returns the device's first video source, or nullptr when there is no device, it is not
        // usable or it has no video stream; the device is not deleted here.
        TFileDevice *device = factory.GetDevice(path);
        return device && device->Usable && device->VideoCount() > 0 ? device->VideoSource(0)
                                                                    : nullptr;
    }

    QStringList decoders, formats; // outlive the manager, which reports as it goes
    QWidget panel;
    // Members are destroyed in reverse order: the manager first, then the factory, then the
    // session both of them use.
    TDVMan session;
    TMediaFactory factory;
    TVideoMan man;
};

TEST_F(VideoManTest, PlaceholderShowsTheNoVideoMessage)
{
    // Attaching the placeholder fails yet leaves the manager in the no-video state with its
    // message shown.
    EXPECT_FALSE(man.AttachSource(placeholders::NoVideo()));
    EXPECT_EQ(man.DisplayState(), TVideoMan::dsNoVideo);
    EXPECT_TRUE(man.MessageLabel()->isVisible());
    EXPECT_TRUE(man.MessageLabel()->toPlainText().contains("No video stream has been connected"));
    EXPECT_TRUE(man.MessagePicture()->isVisible());
    // The picture sits halfway between the top and 192 above the label: a label at y 300 puts it
    // at y 54.
    EXPECT_EQ(man.MessagePicture()->y(), (man.MessageLabel()->y() - 192) / 2);

    decoders.clear();
    man.naNextDecoderVideo->DoExecute();
    EXPECT_TRUE(decoders.isEmpty()) << "without a video the next decoder changes nothing";

    // The hook may rewrite the message text; ShowNoVideo draws whatever it leaves.
    man.OnNoVideoStream = [](QString &text) { text = "Nothing here"; };
    man.ShowNoVideo();
    EXPECT_EQ(man.MessageLabel()->toPlainText().trimmed(), "Nothing here");
}

// 16:9 made by ffmpeg as MPEG-2 (sequence header) and as DV (its aspect flag).
class WideVideo : public VideoManTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(WideVideo, IsShownWithItsOwnAspect)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("wide.%1").arg(GetParam()));
    // The parameter is the file extension, so it also picks the container; DV needs its own codec
    // and pixel format, MPEG-2 only the codec.
    const QStringList codec = QString(GetParam()) == "dv"
                                  ? QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p"}
                                  : QStringList{"-c:v", "mpeg2video"};
    // One second of a 720x576 test pattern, flagged 16:9 at encoding.
    ASSERT_EQ(
        testsupport::runProgram("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-f",
                                                      "lavfi", "-i", "testsrc=size=720x576:rate=25",
                                                      "-t", "1", "-aspect", "16:9"} +
                                              codec + QStringList{clip}),
        0);
    TVideoSource *video = videoOf(clip);
    ASSERT_NE(video, nullptr);
    man.PrepareForFile();
    ASSERT_TRUE(man.AttachSource(video));
    EXPECT_EQ(man.DisplayState(), TVideoMan::dsVideo);
    EXPECT_FALSE(man.MessageLabel()->isVisible());
    ASSERT_FALSE(decoders.isEmpty());
    EXPECT_NE(decoders.last(), "No Video decoder");
    // Attaching the source already attached returns true.
    EXPECT_TRUE(man.AttachSource(video)) << "the same source again changes nothing";

    // Aspect and painting arrive after the pause completes, so they are polled with waitFor rather
    // than read at once.
    ASSERT_TRUE(session.Pause());
    EXPECT_TRUE(waitFor([&] { return man.Aspect() == QPoint(16, 9); }));
    EXPECT_TRUE(waitFor([&] { return man.FramesDrawn() > 0; })) << "the paused picture is painted";
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_TRUE(formats.last().contains("720")) << formats.last().toStdString();
    QImage captured;
    // The capture keeps the stored 720x576 pixels, not the 16:9 display shape.
    ASSERT_TRUE(man.CaptureCurrentImage(captured));
    EXPECT_EQ(captured.size(), QSize(720, 576));

    // Forced values traced here: 1 gives 4:3, 3 gives the stored size 720:576, 0 returns to the
    // stream's own 16:9.
    man.SetForcedAspect(1);
    EXPECT_EQ(man.Aspect(), QPoint(4, 3));
    man.SetForcedAspect(3);
    EXPECT_EQ(man.Aspect(), QPoint(720, 576));
    man.SetForcedAspect(0);
    EXPECT_EQ(man.Aspect(), QPoint(16, 9));

    const qsizetype reports = decoders.size();
    // Switching decoders sends exactly one more report and keeps the video state.
    man.naNextDecoderVideo->DoExecute();
    EXPECT_EQ(decoders.size(), reports + 1) << "the next decoder is reported";
    EXPECT_EQ(man.DisplayState(), TVideoMan::dsVideo);

    const int drawn = man.FramesDrawn();
    ASSERT_TRUE(session.Play());
    // Playing must draw more than five frames beyond those drawn while paused.
    EXPECT_TRUE(waitFor([&] { return man.FramesDrawn() > drawn + 5; })) << "frames drawn rise";

    // Detaching with true puts the placeholder back and reports "No Video decoder" and "No Video".
    EXPECT_TRUE(man.DetachSource(true));
    EXPECT_EQ(man.DisplayState(), TVideoMan::dsNoVideo);
    EXPECT_EQ(decoders.last(), "No Video decoder");
    EXPECT_EQ(formats.last(), "No Video");
    EXPECT_EQ(man.CurrentSource(), placeholders::NoVideo());
    EXPECT_FALSE(man.CaptureCurrentImage(captured)) << "the window is cleared";
}

// A phone's clip shows upright: the window fits the turned picture (its pair
// turned too), captures it turned, and the format says so; the next file
// without a display matrix shows as it is again.
TEST_F(VideoManTest, DisplayMatrixTurnsThePictureOnce)
{
    // Per clip: the aspect expected, the captured size, and the text the format report ends with
    // when the clip is turned.
    const struct {
        const char *clip;
        QPoint aspect;
        QSize captured;
        const char *turn; // in the format report, or nullptr
    } files[] = {{"indexed_cw90.mp4", {3, 4}, {240, 320}, "rotated 90°"},
                 {"indexed.mp4", {4, 3}, {320, 240}, nullptr}};
    for (const auto &file : files) {
        SCOPED_TRACE(file.clip);
        TVideoSource *video = videoOf(fixtures::mediaFixture(file.clip));
        ASSERT_NE(video, nullptr);
        man.PrepareForFile();
        ASSERT_TRUE(man.AttachSource(video));
        ASSERT_TRUE(session.Pause());
        // Both the first painted frame and the final aspect are awaited, since either may come
        // later.
        ASSERT_TRUE(waitFor([&] { return man.FramesDrawn() > 0 && man.Aspect() == file.aspect; }))
            << man.Aspect().x() << ":" << man.Aspect().y();
        const TNvRect dest = man.WindowDestination();
        // The window destination is taller than wide exactly when the aspect is portrait: 3:4
        // gives a tall rectangle, 4:3 a wide one.
        EXPECT_EQ(dest.bottom - dest.top > dest.right - dest.left,
                  file.aspect.y() > file.aspect.x());
        QImage captured;
        ASSERT_TRUE(man.CaptureCurrentImage(captured));
        EXPECT_EQ(captured.size(), file.captured);
        // Painted upright too: the picture on the panel, turned back, is frame 0.
        const bool turned = file.turn != nullptr;
        // The panel is grabbed and cropped to the destination; for the turned clip a further 270°
        // rotation turns the upright picture back so frame 0 reads as stored.
        const QImage shown = man.View()->grab().toImage().copy(ToQRect(dest));
        EXPECT_EQ(fixtures::frameIndexOf(shown.transformed(QTransform().rotate(turned ? 270 : 0))),
                  0);
        EXPECT_EQ(
            fixtures::frameIndexOf(captured.transformed(QTransform().rotate(turned ? 270 : 0))), 0);
        ASSERT_TRUE(waitFor([&] { return !formats.isEmpty(); }));
        EXPECT_EQ(formats.last().contains("rotated"), file.turn != nullptr)
            << formats.last().toStdString();
        if (file.turn) {
            EXPECT_TRUE(formats.last().endsWith(QString::fromUtf8(file.turn)))
                << formats.last().toStdString();
        }
        // Stopping and detaching here makes the next file attach afresh.
        session.Stop();
        man.DetachSource(false);
    }
}

// With every JPEG decoder in the excluded table, an MJPEG stream cannot be decoded.
TEST_F(VideoManTest, UndecodableStreamShowsTheBadVideoMessage)
{
    TVideoSource *video = videoOf(fixtures::mediaFixture("avi_mjpeg_pcm.avi"));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(man.AttachSource(video)) << "decodable as it stands";
    // The stream's three type GUIDs, used below as the key to exclude decoders for.
    const TMediaTypeKey type{video->MajorType, video->SubType, video->FormatType};
    man.DetachSource(false);

    // Each row excludes one decoder for a key that fits the stream (every
    // GUID either the stream's or null), so up to eight rows.
    TDecoderLinks &excluded = decoders::VideoExcluded();
    TDecoderLinks &preferences = decoders::VideoPreferences();
    const TDecoderLinks saved = excluded, savedPreferences = preferences;
    // Without this, the decoder remembered by the first attach for this type would be preferred
    // again.
    preferences.Remove(type); // the decoder the first attach remembered
    GList *all =
        gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
    GstCaps *jpeg = gst_caps_from_string("image/jpeg");
    GList *jpegDecoders = gst_element_factory_list_filter(all, jpeg, GST_PAD_SINK, FALSE);
    int row = 0;
    // Row bits choose which GUIDs the key keeps: bit 0 the major type, bit 1 the subtype, bit 2
    // the format type; row 5 (binary 101) gives {major, null, format}.
    for (GList *l = jpegDecoders; l && row < 8; l = l->next, ++row) {
        auto *factory = GST_ELEMENT_FACTORY(l->data);
        const TMediaTypeKey key{row & 1 ? type.majortype : TGuid(),
                                row & 2 ? type.subtype : TGuid(),
                                row & 4 ? type.formattype : TGuid()};
        // Each JPEG decoder factory is found or added as a system filter record and excluded under
        // its row's key.
        excluded.Set(key, TFilterRecs::Global().FindOrAdd(decoders::FactoryClassIdOf(factory),
                                                          gst_plugin_feature_get_name(factory),
                                                          fkSystem));
    }
    gst_plugin_feature_list_free(jpegDecoders);
    gst_plugin_feature_list_free(all);
    gst_caps_unref(jpeg);

    man.PrepareForFile();
    decoders.clear();
    // Both global tables are restored straight after the attach and before any check, so later
    // tests see them unchanged whatever happens below.
    const bool attached = man.AttachSource(video);
    excluded = saved;
    preferences = savedPreferences;
    EXPECT_FALSE(attached) << decoders.join(",").toStdString();
    EXPECT_EQ(man.DisplayState(), TVideoMan::dsBadVideo);
    EXPECT_TRUE(man.MessageLabel()->isVisible());
    EXPECT_TRUE(
        man.MessageLabel()->toPlainText().contains("The video stream could not be decoded"));
    // A failed attach leaves the manager on the placeholder and the source without a session.
    EXPECT_EQ(man.CurrentSource(), placeholders::NoVideo()) << "left detached";
    EXPECT_EQ(video->Session, nullptr);
}

// Runs the wide test once per extension, named after it.
INSTANTIATE_TEST_SUITE_P(VideoMan, WideVideo, ::testing::Values("mpg", "dv"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
