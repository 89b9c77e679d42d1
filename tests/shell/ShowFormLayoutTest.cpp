// The main window's layout rules, the sidecar indicators and the extensions
// it opens.

#include "shell/uShowFormLayout.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each case checks where the pages, video, divider and navigation frame fall for one side and
// slider setting in a 1025 × 600 client.
TEST(ShowFormLayout, PagesVideoAndBarsFollowTheSideAndSize)
{
    struct Case {
        bool videoOnLeft, sliders;
        int pagesLeft, videoLeft, dividerLeft;
    };
    const QSize client(1025, 600);
    // With the video on the right, turning sliders on moves the video from 295 to 284 while the
    // pages and divider stay put. With the video on the left, the pages start at 1025 - 276 = 749.
    for (const Case &c : {Case{false, false, 0, 276 + 19, 277}, Case{false, true, 0, 276 + 8, 277},
                          Case{true, false, 1025 - 276, 19, 1025 - 277}}) {
        // The last argument's width, 600, is the one the navigation frame is centred by below.
        const TShowFormLayout l = LayoutShowForm({client, c.videoOnLeft, c.sliders, {600, 120}});
        EXPECT_EQ(l.pagesLeft, c.pagesLeft);
        EXPECT_EQ(l.pages.left(), c.pagesLeft);
        EXPECT_EQ(l.videoPanel.left(), c.videoLeft);
        EXPECT_EQ(l.verticalDivider.left(), c.dividerLeft);
        // The video is 711 × 362 in every case, whichever side it is on.
        EXPECT_EQ(l.videoPanel.size(), QSize(1025 - 314, 600 - 238));
        EXPECT_EQ(l.pages.height(), 600 - 80);
        EXPECT_EQ(l.verticalDivider.top(), 54);
        EXPECT_EQ(l.verticalDivider.height(), 600 - 84);
        // The navigation frame is centred right below the video.
        EXPECT_EQ(l.navFrame.left(), c.videoLeft + (711 - 600) / 2);
        EXPECT_EQ(l.navFrame.top(), l.videoPanel.bottom() + 1);
        EXPECT_EQ(l.intervalFrame, l.navFrame);
        EXPECT_EQ(l.streamPanel.left(), l.videoPanel.left());
        EXPECT_EQ(l.streamPanel.width(), l.videoPanel.width());
    }
    const TShowFormLayout l = LayoutShowForm({client});
    EXPECT_EQ(l.titlePanel, QRect(0, 30, 1025, 24));
    EXPECT_EQ(l.imagePanel.top(), 600 - 24);
    // The three sidecar indicators sit at 995, 977 and 945, counted in from the right edge of a
    // 1025-wide client.
    EXPECT_EQ((std::array{l.scnLeft, l.srtLeft, l.moddLeft}), (std::array{995, 977, 945}));
    // The stream label takes 711/2 - 4 = 351 pixels, and the audio label starts at 353.
    EXPECT_EQ(l.streamLabelWidth, 711 / 2 - 4);
    EXPECT_EQ(l.audioLabelLeft, 711 / 2 - 2);
    // The separator width is (1025 - 580)/4 = 111 in integer division.
    EXPECT_EQ(l.toolbarSeparatorWidth, (1025 - 580) / 4);
}

TEST(ShowFormLayout, InlaySlidersHugThePicture)
{
    // A letterboxed picture inside the panel: the sliders follow the picture.
    const TInlaySliderPlaces p = PlaceInlaySliders(QRect(300, 120, 640, 360));
    // Around the 640 × 360 picture at (300, 120): the vertical slider starts at x = 300 + 640 =
    // 940 and spans 120 - 6 to 480 + 6. The horizontal slider starts at y = 480 and spans 294 to
    // 946.
    EXPECT_EQ(p.vertical, QRect(940, 114, kInlaySliderThickness, 372));
    EXPECT_EQ(p.horizontal, QRect(294, 480, 652, kInlaySliderThickness));
}

TEST(ShowFormLayout, SidecarsBesideTheVideo)
{
    QTemporaryDir dir;
    const auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // clip.srt matches by stem and clip.mts.modd by the full video name. other.mts.srt shows that
    // a full-name .srt does not count.
    touch("clip.mts"), touch("clip.srt"), touch("clip.mts.modd"), touch("other.mts.srt");
    const TSidecars s = FindSidecars(dir.filePath("clip.mts"));
    EXPECT_FALSE(s.scn);
    EXPECT_TRUE(s.srt);
    EXPECT_TRUE(s.modd);
    EXPECT_FALSE(FindSidecars(dir.filePath("other.mts")).srt); // other.mts.srt does not count
}

TEST(ShowFormLayout, OnlyVideoExtensionsOpenInAnyCase)
{
    for (const char *yes : {".avi", ".MKV", ".Mp4", ".m2ts", ".vob", ".dv", ".dif", ".3g2", ".WebM",
                            ".ogv", ".flv", ".3gp", ".mxf", ".m2t", ".mod", ".tod", ".divx"})
        EXPECT_TRUE(IsVideoExtension(yes)) << yes;
    // A leading dot is required, a trailing extra extension is rejected, and the empty string is
    // rejected.
    for (const char *no : {".wav", ".txt", "", ".avi.bak", "avi"})
        EXPECT_FALSE(IsVideoExtension(no)) << no;
}
