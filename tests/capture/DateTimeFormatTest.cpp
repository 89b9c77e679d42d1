/*
 * Checks the day-count form of a date and time, with days counted from 30 December 1899 and the
 * time of day as fraction, and FormatDateTime, which turns such a number into text by a format
 * string and a locale. Numeric specifiers work in either case, while names, short and long forms
 * and separators come from the locale.
 */
#include "script/uDateTimeFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Two locales with different names, separators and clocks, so that locale-dependent output can be
// told apart.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Tuesday 5 March 2024, 14:07:09.045.
const QDateTime kAfternoon(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
// The number for the fixed moment, used by default in every formatting case.
const double kNumber = DateTimeToNumber(kAfternoon);

std::string format(const char *f, const QLocale &locale = kUS, double number = kNumber)
{
    return FormatDateTime(QString::fromUtf8(f), number, locale).toStdString();
}

TEST(DateTimeNumber, CountsDaysSinceTheEndOf1899WithTheTimeAsFraction)
{
    EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // 1 January 1900 is two days after the start, and 6:00 adds a quarter day: 2.25.
    EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(QDate(1900, 1, 1), QTime(6, 0))), 2.25);
    EXPECT_DOUBLE_EQ(DateTimeToNumber(QDateTime(QDate(1999, 12, 31), QTime(0, 0))), 36525.0);
    // The conversion returns the moment to the millisecond, while CutToWholeSeconds drops the 45
    // ms.
    EXPECT_EQ(NumberToDateTime(kNumber), kAfternoon);
    EXPECT_EQ(NumberToDateTime(CutToWholeSeconds(kNumber)),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
}

TEST(DateTimeFormat, NumericSpecifiersInEitherCase)
{
    const struct {
        const char *format, *expected;
    } cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"h:n:s", "14:7:9"},
        {"hh:nn:ss", "14:07:09"},
        {"hh:mm", "14:07"},      // m after h: minutes
        {"h 'h' mm", "14 h 07"}, // still after h across literals
        {"nn mm", "07 03"},      // m after n: month
        {"HH:MM:SS.ZZZ", "14:07:09.045"},
        {"z", "45"},
        {"h am/pm", "2 pm"},
        {"hh AM/PM", "02 PM"},
        {"h a/p", "2 p"},
        {"'dd' \"mm\" dd", "dd mm 05"},
        {"x-#_", "x-#_"},
        {"'open", "open"},
    };
    // z gives the milliseconds unpadded and ZZZ pads them to three digits; an am/pm marker
    // switches to the 12-hour clock, quoted text is copied, unknown characters pass through, and
    // an unclosed quote takes the rest as text.
    for (const auto &c : cases)
        EXPECT_EQ(format(c.format), c.expected) << c.format;
}

TEST(DateTimeFormat, NamesFormatsAndSeparatorsComeFromTheLocale)
{
    const QDate date = kAfternoon.date();
    const QTime time = kAfternoon.time();
    // The expected texts are built from the same QLocale, so the check holds for both locales.
    for (const QLocale &locale : {kUS, kGerman}) {
        SCOPED_TRACE(locale.name().toStdString());
        const auto expect = [&](const char *f, const QString &text) {
            EXPECT_EQ(format(f, locale), text.toStdString()) << f;
        };
        // QLocale counts Monday as day 1, so 2 is Tuesday, the weekday of 5 March 2024.
        expect("ddd", locale.dayName(2, QLocale::ShortFormat));
        expect("dddd", locale.dayName(2, QLocale::LongFormat));
        expect("mmm", locale.monthName(3, QLocale::ShortFormat));
        expect("mmmm", locale.monthName(3, QLocale::LongFormat));
        expect("ddddd", locale.toString(date, QLocale::ShortFormat));
        expect("dddddd", locale.toString(date, QLocale::LongFormat));
        expect("t", locale.toString(time, QLocale::ShortFormat));
        expect("tt", LongTimeText(time, locale));
        expect("ddddd tt", locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                               LongTimeText(time, locale));
        // c gives the same text as "ddddd tt".
        expect("c", locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                        LongTimeText(time, locale));
        expect("ampm", locale.pmText());
    }
    // The US long time has seconds and PM but no time zone; for the German locale the slashes
    // become the locale's dots.
    EXPECT_EQ(format("tt"), "2:07:09 PM"); // no time zone
    EXPECT_EQ(format("tt", kGerman), "14:07:09");
    EXPECT_EQ(format("dd/mm/yyyy", kGerman), "05.03.2024");
    EXPECT_EQ(format("dddd d mmmm", kGerman), "Dienstag 5 März");
}

TEST(DateTimeFormat, EmptyFormatLeavesTheTimeOutAtMidnight)
{
    const QDate date(2024, 3, 5);
    const double midnight = DateTimeToNumber(QDateTime(date, QTime(0, 0)));
    // An empty format works like c but leaves the time out when it is exactly midnight.
    EXPECT_EQ(format("", kUS, midnight), kUS.toString(date, QLocale::ShortFormat).toStdString());
    EXPECT_EQ(format(""), (kUS.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                           LongTimeText(kAfternoon.time(), kUS))
                              .toStdString());
}

} // namespace
