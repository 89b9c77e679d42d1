// The private decoder packages built beside the program (the clips and their
// frames through them: tests/navigation/PrivateNavTest.cpp): the ffdshow
// decoder gets no second ffdshow behind it; off and on again reinstalls
// nothing; settings come from the .reg files and go again; a file that is no
// plugin of this GStreamer is refused and changes nothing; the system never
// sees the modules.
#include "FrameIndex.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "media/uDecoders.h"
#include "media/uGrapheMan.h"
#include "media/uMediaDevices.h"
#include "media/uMediaFactory.h"
#include "media/uPrivateFilters.h"
#include "navigation/uFrameImage.h"
#include "prefs/uRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int shownIndex(GstElement *sink)
{
    GstSample *sample = nullptr;
    g_object_get(sink, "last-sample", &sample, nullptr);
    const int index = fixtures::frameIndexOf(FrameImage(sample));
    if (sample)
        gst_sample_unref(sample);
    return index;
}

QString packagesFolder()
{
    return testsupport::buildBinDir() + u'/';
}

// What one clip went through, and the pictures it gave.
struct TDecoded {
    QString source, decoder;
    QStringList inFrontOfRenderer; // names of the filters between decoder and renderer
    int first = -1;                // the index the first picture shows
};

// A video chain as the program builds it: the media factory's device, the
// video decoder manager with the candidates and the filter behind the
// decoder, a renderer that takes BGRx.
class PrivateFiltersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        privatefilters::SetSettingsStore(settings.filePath("registry.sqlite3"));
        privates.OnMessage = [this](const QString &m) { messages << m; };
        privates.OnRefused = [this](const QString &line) { refusals << line; };
        factory.SetGrapheMan(&session);
        video.SetTables(&decoders::VideoExcluded(), &prefs, decoders::NoVideoDecoder());
        video.SetSession(&session);
    }
    void TearDown() override { privates.StopUsingPrivate(video, audio); }

    void use(const QString &folder)
    {
        privates.Install(folder);
        privates.UsePrivate(video, audio, factory);
    }

    TDecoded decode(const QString &name)
    {
        TDecoded d;
        video.Reset();
        TFileDevice *device = factory.CreateDevice(fixtures::mediaFixture(name));
        if (!device || !device->Usable || device->VideoCount() == 0) {
            delete device;
            return d;
        }
        d.source = device->SourceRec ? device->SourceRec->Name : QString();
        TVideoSource *source = device->VideoSource(0);
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        GstCaps *bgrx = gst_caps_from_string("video/x-raw,format=BGRx");
        g_object_set(sink, "caps", bgrx, "sync", FALSE, "max-buffers", 1u, "drop", TRUE,
                     "enable-last-sample", TRUE, nullptr);
        gst_caps_unref(bgrx);
        if (source->Attach(&session, {}) &&
            SUCCEEDED(session.Graph()->AddFilter(sink, "Renderer")) &&
            video.Connect(source->NotifierFilter, sink)) {
            d.decoder = video.CurrentDecoder()->Name;
            for (GstElement *e = mf::PinFilter(mf::ConnectedTo(mf::Pin(sink, 0)));
                 e && e != source->NotifierFilter;
                 e = mf::PinFilter(mf::ConnectedTo(mf::Pin(e, 0))))
                d.inFrontOfRenderer << QString::fromUtf8(GST_OBJECT_NAME(e));
            if (session.Pause())
                d.first = shownIndex(sink);
            session.Stop();
            video.Release();
        }
        source->Detach();
        session.Graph()->RemoveAll();
        delete device;
        return d;
    }

    QTemporaryDir settings;
    QStringList messages, refusals;
    TPrivateFilters privates;
    TGrapheMan session;
    TMediaFactory factory;
    TDecoderLinks prefs;
    TDecoderMan video, audio;
};

TEST_F(PrivateFiltersTest, TheFfdshowDecoderGetsNoSecondFfdshowBehindIt)
{
    use(packagesFolder());
    video.Candidates = {privates.Record(privatefilters::FfdshowVideo)};
    const TDecoded d = decode("indexed.mp4");
    EXPECT_EQ(d.decoder, "Private ffdshow Video decoder");
    EXPECT_EQ(d.inFrontOfRenderer.count("Private ffdshow Video decoder"), 1)
        << d.inFrontOfRenderer.join(", ").toStdString();
    EXPECT_EQ(d.source, "Private LAV Splitter Source");
    EXPECT_EQ(d.first, 0);
}

TEST_F(PrivateFiltersTest, OffAndOnAgainReinstallsNothing)
{
    use(packagesFolder());
    const int factories = TPrivateFactories::Global().Count();
    TFilterRec *source = factory.PreferredSource();
    TFilterRec *post = video.PostDecoderFilter;
    privates.StopUsingPrivate(video, audio);
    EXPECT_TRUE(video.Candidates.isEmpty());
    EXPECT_TRUE(audio.Candidates.isEmpty());
    EXPECT_EQ(factory.PreferredSource(), source) << "stays until the program restarts";
    EXPECT_EQ(video.PostDecoderFilter, post);
    privates.UsePrivate(video, audio, factory);
    EXPECT_EQ(TPrivateFactories::Global().Count(), factories);
    EXPECT_EQ(video.Candidates.size(), 2);
    EXPECT_EQ(audio.Candidates.first()->Name, "Private LAV Audio Decoder");
}

TEST_F(PrivateFiltersTest, SettingsComeFromTheRegFilesAndGoAgain)
{
    use(packagesFolder());
    TRegistryDb db(privatefilters::SettingsStore(), false);
    EXPECT_EQ(db.value("Software\\NVR\\LAV\\Video", "threads"), TRegValue::fromDword(2));
    TFilterRec *lav = privates.Record(privatefilters::LAVVideo);
    GstElement *decoder = TFilterRecs::Global().GetInstance(lav);
    ASSERT_NE(decoder, nullptr);
    gint threads = 0;
    g_object_get(decoder, "threads", &threads, nullptr);
    EXPECT_EQ(threads, 2) << "set from the imported settings";
    privates.DeleteSettings();
    EXPECT_FALSE(db.keyExists("Software\\NVR"));
}

TEST_F(PrivateFiltersTest, AModuleOfNoUseHereIsRefusedAndChangesNothing)
{
    use(packagesFolder());
    TPrivateFactory *before = TPrivateFactories::Global().Find(privatefilters::FfdshowVideo);
    const int factories = TPrivateFactories::Global().Count();
    QTemporaryDir folder;
    const QString text = folder.filePath("Text.so");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a module\n");
    file.close();
    // Named apart from the packages' modules: GStreamer would hand back a
    // module of the same file name that is loaded already.
    const struct {
        const char *why;
        QString module;
    } cases[] = {
        {"not a GStreamer plugin", text},
        {"built for another GStreamer", testsupport::buildBinDir() + "/foreign/Foreign.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        refusals.clear();
        privates.InstallFfdshow(c.module);
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_TRUE(refusals[0].contains(c.module)) << refusals[0].toStdString();
        EXPECT_EQ(TPrivateFactories::Global().Count(), factories);
        EXPECT_EQ(TPrivateFactories::Global().Find(privatefilters::FfdshowVideo), before);
    }
}

TEST(PrivatePackages, TheSystemNeverFindsTheModules)
{
    for (const char *element : {"kadrexlavsplitter", "kadrexlavvideodec", "kadrexlavaudiodec",
                                "kadrexffdshowvideodec", "kadrexffdshowaudiodec"}) {
        SCOPED_TRACE(element);
        QString output;
        EXPECT_NE(testsupport::runProgram("gst-inspect-1.0", {element}, &output), 0)
            << output.toStdString();
    }
}

} // namespace
