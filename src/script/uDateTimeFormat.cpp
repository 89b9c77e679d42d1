/*
 * Turns date-time numbers (whole days since the epoch plus the time of day as a fraction) into
 * text, either in the locale's default form or through a format string. FormatDateTime checks the
 * range first, then hands any non-empty format to TFormatter. TFormatter walks the format from
 * left to right: each Step reads one token, appends its text to m_out and returns the index of the
 * next unread character. One piece of state carries between steps, m_afterHour, so that an "m" or
 * "mm" after an hour specifier writes minutes.
 */
#include "uDateTimeFormat.h"

#include <cmath>

namespace {

// Constant-initialised, so that it is ready for other static initialisers.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019); // 30 December 1899
constexpr double kMsecsPerDay = 86'400'000.0;

// The first character of a locale format that is neither a letter nor a
// quote: "dd/MM/yyyy" gives '/', "HH:mm" gives ':'.
QString separatorOf(const QString &localeFormat, QChar fallback)
{
    // Letters, quotes and blanks are skipped; a format made only of those yields the fallback.
    for (const QChar c : localeFormat)
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
            return QString(c);
    return QString(fallback);
}

// Counts the characters from `from` whose lower case equals `letter`, which must already be lower
// case: "DdDx" from 0 with 'd' gives 3.
int runLength(QStringView text, qsizetype from, QChar letter)
{
    int n = 0;
    while (from + n < text.size() && text[from + n].toLower() == letter)
        ++n;
    return n;
}

bool startsWithCi(QStringView text, qsizetype from, QLatin1String word)
{
    return text.mid(from).startsWith(word, Qt::CaseInsensitive);
}

// The 12-hour markers, longest first so that "ampm" is not read as "am/pm".
bool hasTwelveHourMarker(const QString &format)
{
    // The result is decided once for the whole format, so a marker anywhere, even after the hour,
    // makes every h write a 12-hour value.
    return format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
           format.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

QString number(int value, int width)
{
    // Zero-padded to at least `width` digits but never cut: number(7, 2) gives "07", number(2024,
    // 2) gives "2024".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// A marker written as "am/pm" or "a/p": the half for the hour, in the case of
// the letters as written.
QString writtenMarker(QStringView written, bool pm)
{
    // Callers pass text already matched as "am/pm" or "a/p", so the slash is always present:
    // "AM/PM" with pm gives "PM", "a/p" without gives "a".
    const qsizetype slash = written.indexOf(QLatin1Char('/'));
    return (pm ? written.mid(slash + 1) : written.left(slash)).toString();
}

class TFormatter
{
public:
    // m_format and m_locale are held by reference, so the formatter must not outlive its
    // arguments; FormatDateTime uses it only as a temporary.
    TFormatter(const QString &format, double number, const QLocale &locale)
        : m_format(format), m_dt(NumberToDateTime(number)), m_locale(locale),
          m_twelveHour(hasTwelveHourMarker(format))
    {
    }

    QString Run()
    {
        // Every branch of Step consumes at least one character, so the loop always ends.
        for (qsizetype i = 0; i < m_format.size();)
            i = Step(i);
        return m_out;
    }

private:
    QDate date() const { return m_dt.date(); }
    QTime time() const { return m_dt.time(); }

    qsizetype Step(qsizetype i)
    {
        const QStringView f(m_format);
        const QChar c = f[i];
        const QChar lower = c.toLower();
        // The markers are tested at their 'a', so their 'm' and 'p' never reach the month or
        // minute specifier.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return Quoted(i);
        if (startsWithCi(f, i, QLatin1String("am/pm")))
            return Marker(i, 5);
        if (startsWithCi(f, i, QLatin1String("a/p")))
            return Marker(i, 3);
        if (startsWithCi(f, i, QLatin1String("ampm"))) {
            // Hours 12 to 23 give the locale's pm text. The m_afterHour reset makes an "m" after
            // the marker a month.
            m_out += time().hour() < 12 ? m_locale.amText() : m_locale.pmText();
            m_afterHour = false;
            return i + 4;
        }
        if (c == QLatin1Char('/')) {
            // Takes the first separator of the locale's short date format: "dd.MM.yyyy" gives '.'.
            m_out += separatorOf(m_locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
            return i + 1;
        }
        if (c == QLatin1Char(':')) {
            m_out += separatorOf(m_locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
            return i + 1;
        }
        const char letter = lower.toLatin1();
        // Any other character, including letters outside the specifier set, is copied as written.
        if (!QStringLiteral("dmyhnsztc").contains(lower) || letter == 0) {
            m_out += c;
            return i + 1;
        }
        // A specifier may take less than the whole run: "hhh" takes two letters, then the next
        // Step sees "h" and writes the hour again.
        const int run = runLength(f, i, lower);
        const int used = Specifier(letter, run);
        // This runs only after a specifier; separators and quoted text return earlier, so in
        // "hh:mm" the flag is still true at the "mm".
        m_afterHour = letter == 'h';
        return i + used;
    }

    // Writes one specifier from a run of `run` equal letters; returns how
    // many letters it took.
    int Specifier(char letter, int run)
    {
        switch (letter) {
        case 'd':
            return Day(run);
        case 'm':
            return Month(run);
        case 'y':
            // Any run longer than two gives four digits and takes the whole run, so "yyyyy" writes
            // the year once. The year 2005 written as "yy" gives "05".
            m_out += run <= 2 ? number(date().year() % 100, 2) : number(date().year(), 4);
            return run;
        case 'h': {
            int hour = time().hour();
            if (m_twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            m_out += number(hour, run >= 2 ? 2 : 1);
            return std::min(run, 2);
        }
        case 'n':
            m_out += number(time().minute(), run >= 2 ? 2 : 1);
            return std::min(run, 2);
        case 's':
            m_out += number(time().second(), run >= 2 ? 2 : 1);
            return std::min(run, 2);
        case 'z':
            m_out += number(time().msec(), run >= 3 ? 3 : 1);
            // Two letters take only one, so "zz" writes the unpadded milliseconds twice.
            return run >= 3 ? 3 : 1;
        case 't':
            m_out += run >= 2 ? LongTimeText(time(), m_locale)
                              : m_locale.toString(time(), QLocale::ShortFormat);
            return std::min(run, 2);
        case 'c':
            m_out += m_locale.toString(date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                     LongTimeText(time(), m_locale);
            return 1;
        }
        return 1;
    }

    int Day(int run)
    {
        // Runs longer than six are split: seven d's write the long date, then the day number.
        const int used = std::min(run, 6);
        switch (used) {
        case 1:
        case 2:
            m_out += number(date().day(), used);
            break;
        case 3:
            m_out += m_locale.dayName(date().dayOfWeek(), QLocale::ShortFormat);
            break;
        case 4:
            m_out += m_locale.dayName(date().dayOfWeek(), QLocale::LongFormat);
            break;
        case 5:
            m_out += m_locale.toString(date(), QLocale::ShortFormat);
            break;
        default:
            m_out += m_locale.toString(date(), QLocale::LongFormat);
            break;
        }
        return used;
    }

    int Month(int run)
    {
        const int used = std::min(run, 4);
        // Minutes are chosen only for one or two letters; "mmm" after an hour still writes the
        // month name.
        if (used <= 2 && m_afterHour)
            m_out += number(time().minute(), used);
        else if (used <= 2)
            m_out += number(date().month(), used);
        else
            m_out += m_locale.monthName(date().month(),
                                        used == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        return used;
    }

    qsizetype Quoted(qsizetype i)
    {
        const QChar quote = m_format[i];
        // A quote with no closing partner copies the rest of the format. Two quotes in a row copy
        // nothing.
        const qsizetype end = m_format.indexOf(quote, i + 1);
        if (end < 0) {
            m_out += QStringView(m_format).mid(i + 1);
            return m_format.size();
        }
        m_out += QStringView(m_format).mid(i + 1, end - i - 1);
        return end + 1;
    }

    qsizetype Marker(qsizetype i, int length)
    {
        m_out += writtenMarker(QStringView(m_format).mid(i, length), time().hour() >= 12);
        m_afterHour = false;
        return i + length;
    }

    const QString &m_format;
    const QDateTime m_dt;
    const QLocale &m_locale;
    const bool m_twelveHour;
    bool m_afterHour = false;
    QString m_out;
};

} // namespace

QString LongTimeFormat(const QLocale &locale)
{
    // Drops every unquoted 't' (Qt's time-zone letter), then simplified() collapses the blanks
    // left behind: "HH:mm:ss t" becomes "HH:mm:ss". The quote characters themselves are kept, so
    // Qt still sees the quoted text.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            kept += c;
    }
    return kept.simplified();
}

QString LongTimeText(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, LongTimeFormat(locale));
}

double CutToWholeSeconds(double number)
{
    // Numbers out of range, NaN included, are returned unchanged.
    if (!DateTimeNumberInRange(number))
        return number;
    const QDateTime dt = NumberToDateTime(number);
    const QTime t = dt.time();
    // Rebuilding the time from hour, minute and second drops the milliseconds.
    return DateTimeToNumber(QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second())));
}

bool DateTimeNumberInRange(double number)
{
    return number >= kFirstDateTimeNumber && number < kLastDateTimeNumber; // false for NaN
}

QString DefaultDateTimeText(double number, const QLocale &locale)
{
    if (!DateTimeNumberInRange(number))
        return {};
    const QDateTime dt = NumberToDateTime(number);
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    // The time is left out only at exactly midnight: a fraction of .5 adds the long time, .0 does
    // not.
    if (dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + LongTimeText(dt.time(), locale);
    return text;
}

QString FormatDateTime(const QString &format, double number, const QLocale &locale)
{
    if (!DateTimeNumberInRange(number))
        return {};
    if (format.isEmpty())
        return DefaultDateTimeText(number, locale);
    return TFormatter(format, number, locale).Run();
}

double DateTimeToNumber(const QDateTime &dateTime)
{
    // Noon on the day after the epoch gives 1 + 43200000 / 86400000 = 1.5. Six in the morning on
    // the day before gives -1 + 0.25 = -0.75.
    return double(kEpoch.daysTo(dateTime.date())) +
           dateTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime NumberToDateTime(double number)
{
    // floor keeps the fraction non-negative for negative numbers: -0.75 gives day -1 and a
    // fraction of 0.25, the inverse of DateTimeToNumber.
    const double days = std::floor(number);
    // Rounds to whole milliseconds. A fraction just below 1 may round to 86400000, which addMSecs
    // carries into the next day.
    const auto msecs = qint64(std::llround((number - days) * kMsecsPerDay));
    return QDateTime(kEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}
