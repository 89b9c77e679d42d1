/*
 * Converts DV recording date packs into the program's numeric date, and turns such a number back
 * into text. The text uses a small set of date and time format codes with the default locale's
 * short and long forms.
 */
#include "uDVDate.h"

#include <QLocale>

#include <cmath>

namespace {

QString shortDateLongTime(const QDateTime &dt)
{
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    // The time is left out at exactly midnight.
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(dt.time(), QLocale::LongFormat);
    return text;
}

} // namespace

bool DVDateTimeToNumber(const TDVDateTime &packs, double &number)
{
    const QDate date(packs.year, packs.month, packs.day);
    // A negative year, an impossible calendar date such as 30 February, or an hour, minute or
    // second out of range rejects the packs and leaves number unchanged.
    if (packs.year < 0 || !date.isValid() || packs.hours >= 24 || packs.minutes >= 60 ||
        packs.seconds >= 60)
        return false;
    number = DateTimeToNumber(QDateTime(date, QTime(packs.hours, packs.minutes, packs.seconds)));
    return true;
}

QString FormatDVDate(const QString &format, double number)
{
    const QDateTime dt = NumberToDateTime(number);
    if (format.isEmpty())
        return shortDateLongTime(dt);
    const QLocale locale;
    QString text;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        // Longer codes are tried first, so "dddddd" is the long date rather than "ddddd" followed
        // by "d". "tt" and a single "t" both give the short time. Matching ignores case.
        if (rest.startsWith(QLatin1String("dddddd"), Qt::CaseInsensitive)) {
            text += locale.toString(dt.date(), QLocale::LongFormat);
            i += 6;
        } else if (rest.startsWith(QLatin1String("ddddd"), Qt::CaseInsensitive)) {
            text += locale.toString(dt.date(), QLocale::ShortFormat);
            i += 5;
        } else if (rest.startsWith(QLatin1String("tt"), Qt::CaseInsensitive)) {
            text += locale.toString(dt.time(), QLocale::ShortFormat);
            i += 2;
        } else if (rest.front() == QLatin1Char('t') || rest.front() == QLatin1Char('T')) {
            text += locale.toString(dt.time(), QLocale::ShortFormat);
            ++i;
        } else if (rest.front() == QLatin1Char('c') || rest.front() == QLatin1Char('C')) {
            text += shortDateLongTime(dt);
            ++i;
        } else {
            // Any other character, a lone "d" included, is copied as it stands.
            text += rest.front();
            ++i;
        }
    }
    return text;
}
