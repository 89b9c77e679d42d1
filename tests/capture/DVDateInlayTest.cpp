/*
 * Checks the DV time-shift page and the text it gives for a time difference, where dates and
 * differences are day counts with the time of day as fraction. TDVTimeShift keeps a base date and
 * a difference: Refresh sets the source state and base date, SetDifference, HoursBoxChanged,
 * DisplayedDateChanged and SetAdvanced change the difference, and View reports what the page would
 * show.
 */
#include "capture/uDVDateInlay.h"
#include "script/uDateTimeFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TimeDifferenceText, NamesTheLargestPartInFull)
{
    // A difference is in days, so 1.5 / 24 is one and a half hours.
    const struct {
        double days;
        const char *text;
    } cases[] = {
        {2.0 / 24, " 02 hours"},
        {1.5 / 24, " 01 hour 30 m"},
        {1 + 2.0 / 24, " 1 day 02 h"},
        {45.0 / 86400, " 45 seconds"},
        {0, "none"},
        {3.0 / 24, " 03 hours"},
        {-1.0 / 24, " -01 hour"},
        {1, " 1 day"},
        {-2, " -2 days"},
        {1.0 / 1440, " 01 minute"},
        {90.0 / 86400, " 01 minute 30 s"},
        {1.0 / 86400, " 01 second"},
        {0.4 / 86400, "none"}, // less than half a second
        {1 + 1.0 / 24 + 1.0 / 1440 + 1.0 / 86400, " 1 day 01 h 01 m 01 s"},
    };
    // The largest part is spelled out and the rest abbreviated; hours, minutes and seconds take
    // two digits but days do not, and 0.4 s rounds to none.
    for (const auto &c : cases)
        EXPECT_EQ(TimeDifferenceText(c.days).toStdString(), c.text) << c.days;
}

// A difference typed on the command line can be anything.
TEST(TimeDifferenceText, WildValuesGiveATextAndNoDate)
{
    // NaN gives "none" and a huge value still gives some text, while a date number out of range
    // formats to an empty string; one below kLastDateTimeNumber still formats.
    EXPECT_EQ(TimeDifferenceText(std::nan("")), QStringLiteral("none"));
    EXPECT_FALSE(TimeDifferenceText(1e300).isEmpty());
    EXPECT_TRUE(FormatDateTime("ddddd", 40000 + 1e300).isEmpty());
    EXPECT_TRUE(FormatDateTime("", std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_FALSE(FormatDateTime("yyyy", kLastDateTimeNumber - 1).isEmpty());
    // A huge negative difference must still leave a negative value in the hours box.
    TDVTimeShift page;
    page.SetDifference(-1e300);
    EXPECT_LT(page.View().hoursBox, 0);
}

TEST(DVTimeShift, WithoutADVDateThePageWorksOnTheFictitiousDate)
{
    TDVTimeShift page;
    // Not a DV source: the DV commands are off and the given date is ignored in favour of the
    // fictitious one.
    page.Refresh(false, true, 40000.5);
    TDVPageView view = page.View();
    EXPECT_FALSE(view.dvCommandsEnabled);
    EXPECT_DOUBLE_EQ(page.BaseDate(), kFictitiousDVDate);
    EXPECT_EQ(view.videoDateText,
              QStringLiteral("Fictitious date: ") + FormatDateTime("ddddd tt", kFictitiousDVDate));

    page.Refresh(true, false, 40000.5); // a DV source, but no valid date
    EXPECT_TRUE(page.View().dvCommandsEnabled);
    EXPECT_DOUBLE_EQ(page.BaseDate(), kFictitiousDVDate);
}

TEST(DVTimeShift, TheBaseDateIsTheRecordingDateCutToWholeSeconds)
{
    // 12:34:56.789 becomes a base of 12:34:56, and a three-hour difference shows 15:34:56.
    const double recorded = DateTimeToNumber(QDateTime(QDate(2006, 7, 14), QTime(12, 34, 56, 789)));
    TDVTimeShift page;
    page.Refresh(true, true, recorded);
    const double base = DateTimeToNumber(QDateTime(QDate(2006, 7, 14), QTime(12, 34, 56)));
    EXPECT_DOUBLE_EQ(page.BaseDate(), base);
    page.SetDifference(3.0 / 24);
    const TDVPageView view = page.View();
    EXPECT_EQ(view.videoDateText,
              QStringLiteral("Date of the DV video: ") + FormatDateTime("ddddd tt", base));
    EXPECT_EQ(view.displayedClock.hours, 15);
    EXPECT_EQ(view.displayedClock.minutes, 34);
    EXPECT_EQ(view.displayedClock.seconds, 56);
    EXPECT_EQ(view.differenceText, QStringLiteral(" 03 hours"));
    EXPECT_EQ(view.hoursBox, 3);
}

TEST(DVTimeShift, SimpleModeRoundsToWholeHours)
{
    TDVTimeShift page;
    // In simple mode a value of 3 in the hours box is a difference of 3 / 24 days.
    EXPECT_DOUBLE_EQ(page.HoursBoxChanged(3), 3.0 / 24);
    page.SetAdvanced(true);
    page.SetDifference((60 + 20) / 1440.0);
    // Leaving advanced mode rounds to the nearest hour: 1 h 20 gives 1 h, 1 h 40 gives 2 h, and −1
    // h 20 gives −1 h.
    EXPECT_DOUBLE_EQ(page.SetAdvanced(false), 1.0 / 24);
    page.SetAdvanced(true);
    page.SetDifference((60 + 40) / 1440.0);
    EXPECT_DOUBLE_EQ(page.SetAdvanced(false), 2.0 / 24);
    page.SetDifference(-1.0 / 24 - 20 / 1440.0);
    EXPECT_DOUBLE_EQ(page.SetAdvanced(false), -1.0 / 24);
}

TEST(DVTimeShift, AdvancedModeTakesTheDifferenceFromTheDisplayedDate)
{
    TDVTimeShift page;
    // With no DV date the base is the fictitious date, and switching to advanced mode returns a
    // zero difference.
    page.Refresh(false, false, 0);
    EXPECT_DOUBLE_EQ(page.SetAdvanced(true), 0.0);
    // The day after the base with the clock at 1:20:05 gives a difference of one day, one hour,
    // twenty minutes and five seconds.
    const double d = page.DisplayedDateChanged(kFictitiousDVDate + 1, {1, 20, 5});
    EXPECT_EQ(TimeDifferenceText(d), QStringLiteral(" 1 day 01 h 20 m 05 s"));
    EXPECT_DOUBLE_EQ(TDVTimeShift::Reset(), 0.0);
}

} // namespace
