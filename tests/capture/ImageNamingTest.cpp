/*
 * Checks NextImageName, which builds folder, root, underscore, a number or time stamp suffix and
 * an extension from TImageNameSettings, the video name and a position, or from a TFrameRecord.
 * Also checks the padding of NumberText, the colour for whether a name is taken, and EntryToShow,
 * which picks the file the folder view shows.
 */
#include "capture/uFrameRecord.h"
#include "capture/uImageNaming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Positions count 100 ns units, 10,000,000 per second, so 400,000 per frame is 25 frames per
// second.
constexpr qint64 kPal = 400'000; // 25 frames per second

struct NameCase {
    const char *what;
    TImageNameSettings settings;
    const char *video;
    qint64 position;
    const char *expected;
};

// Lets the test framework name each table row by its description instead of printing its bytes.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.what;
}

// Suffix kind 1 numbers the images; the folder has no trailing slash, and the expected names show
// that one is added and that the default root is Kadrex.
TImageNameSettings numbered(int number, int digits = 3)
{
    TImageNameSettings s;
    s.folder = "/pics";
    s.suffixKind = 1;
    s.nextNum = number;
    s.digits = digits;
    return s;
}

// Name source 1 takes the root from the video's file name, suffix kind 0 adds a time stamp, and
// extension 1 gives JPEG.
TImageNameSettings videoNamed(bool limit, int length, int extension = 1)
{
    TImageNameSettings s;
    s.folder = "/pics/";
    s.nameSource = 1;
    s.limitLength = limit;
    s.rootLength = length;
    s.suffixKind = 0;
    s.imageExtension = extension;
    return s;
}

TImageNameSettings rooted(const char *root, int suffixKind, int extension)
{
    TImageNameSettings s;
    s.folder = "/out";
    s.root = root;
    s.suffixKind = suffixKind;
    s.imageExtension = extension;
    return s;
}

class NextImageNameTable : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(NextImageNameTable, BuildsFolderRootSuffixExtension)
{
    const NameCase &c = GetParam();
    // kPal is the frame duration that turns the position's remainder into a frame count for the
    // time stamp.
    const auto name = NextImageName(c.settings, QString::fromUtf8(c.video), kPal, c.position);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, QString::fromUtf8(c.expected));
}

// 1 min 23 s 12 frames at 25 fps.
constexpr qint64 k1m23s12 = (60 + 23) * 10'000'000LL + 12 * kPal;

INSTANTIATE_TEST_SUITE_P(
    Examples, NextImageNameTable,
    ::testing::Values(
        NameCase{"root, number 7, 3 digits, bitmap", numbered(7), "", 0, "/pics/Kadrex_007.bmp"},
        NameCase{"45 with 3 digits", numbered(45), "", 0, "/pics/Kadrex_045.bmp"},
        NameCase{"digits never cut the number", numbered(1234), "", 0, "/pics/Kadrex_1234.bmp"},
        NameCase{"one digit", numbered(5, 1), "", 0, "/pics/Kadrex_5.bmp"},
        NameCase{"video name cut to 8, time stamp, JPEG", videoNamed(true, 8),
                 "/films/holiday.2019.avi", k1m23s12, "/pics/holiday._0.01.23.12.jpg"},
        NameCase{"several dots: only the last part goes", videoNamed(false, 8), "/films/a.b.c.mkv",
                 0, "/pics/a.b.c_0.00.00.00.jpg"},
        NameCase{"a name without a dot stays whole", videoNamed(false, 0), "/films/clip", 0,
                 "/pics/clip_0.00.00.00.jpg"},
        NameCase{"a limit beyond the name keeps it whole", videoNamed(true, 50),
                 "/films/holiday.2019.avi", 0, "/pics/holiday.2019_0.00.00.00.jpg"},
        NameCase{"limit 0 gives an empty root", videoNamed(true, 0), "/films/holiday.avi", 0,
                 "/pics/_0.00.00.00.jpg"},
        NameCase{"no video: empty root", videoNamed(true, 8), "", 0, "/pics/_0.00.00.00.jpg"},
        NameCase{"a surrogate pair is not split", videoNamed(true, 3), "/v/ab\xF0\x9F\x8E\xA5.mp4",
                 0, "/pics/ab_0.00.00.00.jpg"},
        NameCase{"time stamp after /pos=0:00:01:23", rooted("g", 0, 1), "", 10'000'000 + 23 * kPal,
                 "/out/g_0.00.01.23.jpg"},
        NameCase{"root characters are not checked", rooted("a?b*", 1, 0), "", 0,
                 "/out/a?b*_001.bmp"},
        NameCase{"PNG", rooted("p", 1, kPngExtension), "", 0, "/out/p_001.png"},
        NameCase{"values beyond PNG are JPEG", rooted("p", 1, 3), "", 0, "/out/p_001.jpg"}));

TEST(NextImageName, OtherSuffixKindsKeepThePreviousName)
{
    TImageNameSettings s = numbered(1);
    // Suffix kind 2 gives no new name at all.
    s.suffixKind = 2;
    EXPECT_FALSE(NextImageName(s, QString(), kPal, 0).has_value());
}

TEST(NextImageName, FollowsTheCapturedFrame)
{
    TFrameRecord frame;
    frame.sourceFile = "/films/holiday.2019.avi";
    frame.position = k1m23s12;
    frame.frameDuration = kPal;
    // The frame record supplies the video name, position and frame duration; extension 0 gives a
    // bitmap.
    EXPECT_EQ(NextImageName(videoNamed(true, 8, 0), frame), "/pics/holiday._0.01.23.12.bmp");
}

TEST(NumberText, WildDigitCountsStayBounded)
{
    // A minus sign counts in the width, so −5 in three digits is "-05"; zero digits adds no
    // padding, and a huge count is capped at 255 characters.
    EXPECT_EQ(NumberText(-5, 3), "-05");
    EXPECT_EQ(NumberText(1, 0), "1");
    EXPECT_EQ(NumberText(1, 1'000'000'000).size(), 255);
}

TEST(ImageNameState, GreenWhenTakenMaroonWhenFree)
{
    QTemporaryDir dir;
    const QString taken = dir.filePath("Kadrex_001.bmp");
    QFile(taken).open(QIODevice::WriteOnly);
    // An existing file gives green (0, 128, 0) and a missing one maroon (128, 0, 0).
    EXPECT_EQ(ImageNameColor(ImageNameState(taken)), QColor(0, 128, 0));
    EXPECT_EQ(ImageNameColor(ImageNameState(dir.filePath("Kadrex_001.jpg"))), QColor(128, 0, 0));
}

TEST(EntryToShow, NextImageThenFirstOfTheRootThenFolder)
{
    QTemporaryDir dir;
    for (const char *name : {"g_009.jpg", "g_002.bmp", "gx_001.bmp", "other.jpg"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    // The next image is shown when it exists; otherwise the first file of the root in name order,
    // g_002.bmp before g_009.jpg; otherwise the folder; and nothing when the folder does not
    // exist.
    EXPECT_EQ(EntryToShow(dir.filePath("g_009.jpg"), dir.path(), "g"), dir.filePath("g_009.jpg"));
    EXPECT_EQ(EntryToShow(dir.filePath("g_010.jpg"), dir.path(), "g"), dir.filePath("g_002.bmp"));
    EXPECT_EQ(EntryToShow(dir.filePath("z_1.jpg"), dir.path(), "z"), QDir(dir.path()).path());
    EXPECT_EQ(EntryToShow(dir.filePath("no/g_1.jpg"), dir.filePath("no"), "g"), QString());
}

} // namespace
