// Every indexed clip opened and navigated as the program does with private
// filters on: through the private splitter source, the private decoders and
// the ffdshow filter behind the decoder, each frame is the one asked for by
// its picture; from a folder without modules the system's decoders show the
// same frames.

#include "NavRig.h"

#include "TestSupport.h"
#include "media/uPrivateFilters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TThrough {
    QString source, decoder;
    bool filterBehind = false; // the ffdshow filter behind the decoder
};

class PrivateNav : public ::testing::Test
{
protected:
    void SetUp() override
    {
        privatefilters::SetSettingsStore(settings.filePath("registry.sqlite3"));
        privates.OnMessage = [this](const QString &m) { messages << m; };
        video.SetTables(&decoders::VideoExcluded(), &prefs, decoders::NoVideoDecoder());
    }
    void TearDown() override { privates.StopUsingPrivate(video, audio); }

    // Opens the clip through the video decoder manager, checks its frames by
    // their pictures, and tells what it went through.
    TThrough navigate(const QString &name)
    {
        TNavRig rig;
        video.SetSession(&rig.nav);
        video.Reset();
        privates.UsePrivate(video, audio, rig.factory);
        rig.decoders = &video;
        TThrough t;
        const QString path = fixtures::mediaFixture(name);
        EXPECT_TRUE(rig.open(path));
        if (TFileDevice *device = rig.factory.GetDevice(path))
            t.source = device->SourceRec ? device->SourceRec->Name : QString();
        t.decoder = video.CurrentDecoder() ? video.CurrentDecoder()->Name : QString();
        t.filterBehind = rig.nav.Graph()->FindFilterByName("Private ffdshow Video decoder");
        const qint64 fd = rig.nav.FrameDuration();
        const auto expectShown = [&rig](int index, const char *what) {
            rig.settle();
            EXPECT_EQ(rig.shownIndex(), index) << what;
            EXPECT_EQ(rig.positionIndex(), index) << what;
        };
        expectShown(0, "opened");
        rig.nav.GoToPositionText("0:00:01:12");
        expectShown(37, "typed");
        rig.nav.StepForward(fd);
        expectShown(38, "one frame forward");
        rig.nav.StepBackward(10 * fd);
        expectShown(28, "ten frames back");
        rig.close();
        return t;
    }

    QTemporaryDir settings;
    QStringList messages;
    TPrivateFilters privates;
    TDecoderLinks prefs;
    TDecoderMan video, audio;
};

TEST_F(PrivateNav, EveryIndexedClipThroughThePrivateSourceAndDecoders)
{
    privates.Install(testsupport::buildBinDir());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QStringList privateDecoders = {"Private LAV Video Decoder",
                                         "Private ffdshow Video decoder"};
    for (const QString &name : fixtures::indexedFixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const TThrough t = navigate(name);
        // Raw DV is read frame by frame, as the DV guard needs it.
        EXPECT_EQ(t.source,
                  name == "indexed.dv" ? "LAV Splitter Source" : "Private LAV Splitter Source");
        EXPECT_TRUE(privateDecoders.contains(t.decoder)) << t.decoder.toStdString();
        EXPECT_TRUE(t.filterBehind);
    }
}

TEST_F(PrivateNav, AFolderWithoutModulesShowsTheSameFramesThroughTheSystemsDecoders)
{
    TPrivateFactories::Global().Clear(); // as in a program that never loaded them
    QTemporaryDir empty;
    privates.Install(empty.path());
    EXPECT_EQ(messages, QStringList({"Unable to install LAV private filters",
                                     "Cannot install ffdshow private filters"}));
    for (const QString &name : fixtures::indexedFixtureNames()) {
        SCOPED_TRACE(name.toStdString());
        const TThrough t = navigate(name);
        EXPECT_FALSE(t.source.startsWith("Private")) << t.source.toStdString();
        EXPECT_FALSE(t.decoder.isEmpty());
        EXPECT_FALSE(t.decoder.startsWith("Private")) << t.decoder.toStdString();
        EXPECT_FALSE(t.filterBehind);
    }
}

} // namespace
