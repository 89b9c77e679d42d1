// The standard library: routines with a plain heading are native routines of
// the standard scope; those whose arguments no heading can say (Length, Inc,
// Format, High...) are compiled here from their arguments.
#include "uScriptCompiler.h"

#include <QDateTime>
#include <QTimeZone>

#include <cfenv>
#include <cmath>
#include <random>

namespace kscript {

namespace {

// Shorthand for the built-in type table used when building result types.
const TBuiltinTypes &B()
{
    return Builtins();
}

// Raises a run error at the script's position.
[[noreturn]] void fail(TCtx &c, const QString &m, const TPos &p)
{
    ThrowRunError(c, m, p);
}

// Delphi's limit of a string or array is far beyond what a script should
// hold; asking for more than this is the allocation failure of the script.
constexpr int64_t kMaxElements = int64_t(1) << 28;

// Turns a NaN into "Invalid floating point operation" and an infinity into "Floating point
// overflow"; the math natives pass every result through here.
double checkedReal(TCtx &c, double v, const TPos &pos)
{
    if (std::isnan(v))
        fail(c, QStringLiteral("Invalid floating point operation"), pos);
    if (std::isinf(v))
        fail(c, QStringLiteral("Floating point overflow"), pos);
    return v;
}

int64_t realToInt(TCtx &c, double v, const TPos &pos)
{
    // 9.2233720368547758e18 is 2^63, so only values inside the Int64 range reach the cast:
    // Trunc(1e19) fails instead of converting out of range.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
        fail(c, QStringLiteral("Invalid floating point operation"), pos);
    return int64_t(v);
}

std::mt19937_64 &randomEngine()
{
    // One engine per thread, seeded with 0, so Random gives the same sequence on every run until
    // Randomize reseeds it.
    static thread_local std::mt19937_64 engine(0);
    return engine;
}

QString trimLeft(const QString &s)
{
    qsizetype k = 0;
    // Every character up to and including the space counts as blank, control characters too;
    // nothing above it is trimmed.
    while (k < s.size() && s[k].unicode() <= ' ')
        ++k;
    return s.mid(k);
}

QString trimRight(const QString &s)
{
    qsizetype k = s.size();
    while (k > 0 && s[k - 1].unicode() <= ' ')
        --k;
    return s.left(k);
}

// Only ASCII letters change case; other letters pass unchanged, while AnsiUpperCase and
// AnsiLowerCase use Qt's full case mapping.
QString asciiCase(const QString &s, bool upper)
{
    QString out = s;
    for (QChar &ch : out) {
        const char16_t u = ch.unicode();
        if (upper && u >= 'a' && u <= 'z')
            ch = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            ch = QChar(char16_t(u + 32));
    }
    return out;
}

int64_t strToInt(TCtx &c, const QString &text, const TPos &pos, bool *okOut = nullptr)
{
    const QString t = text.trimmed();
    bool ok = false;
    int64_t v = 0;
    // "$FF" and "0xff" both read as 255; hex text is parsed unsigned and cast, so
    // "$FFFFFFFFFFFFFFFF" gives -1.
    if (t.startsWith(QLatin1Char('$')))
        v = int64_t(t.mid(1).toULongLong(&ok, 16));
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = int64_t(t.mid(2).toULongLong(&ok, 16));
    else
        v = t.toLongLong(&ok, 10);
    // With okOut the caller gets the parse result and the value instead of a run error.
    if (okOut) {
        *okOut = ok;
        return v;
    }
    if (!ok)
        fail(c, QStringLiteral("'%1' is not a valid integer value").arg(text), pos);
    return v;
}

// Dates: days since 30 December 1899, the time of day as the fraction.
constexpr int64_t kJulianOfZero = 2415019;

double dateNumber(const QDate &d)
{
    // The Julian-day offset makes 30 December 1899 day 0, so 1 January 1900 gives 2.
    return double(d.toJulianDay() - kJulianOfZero);
}
double timeNumber(const QTime &t)
{
    // A fraction of 86400000 ms per day: 06:00 gives 0.25.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

void decodeNumber(double n, QDate &date, QTime &time)
{
    // For -1.25 the date is taken from ceil, -1 (29 December 1899), and the absolute fraction 0.25
    // gives 06:00; for 2.75 the date is day 2 and the time 18:00.
    const double day = std::floor(n);
    // Delphi counts the fraction of negative days towards the time of day
    // from midnight, whatever the sign.
    double frac = std::fabs(n - std::trunc(n));
    const int64_t whole = int64_t(n < 0 ? std::ceil(n) : day);
    date = QDate::fromJulianDay(whole + kJulianOfZero);
    int64_t ms = std::llround(frac * 86400000.0);
    // A fraction that rounds up to a full day is held at the last millisecond, since QTime has no
    // 24:00.
    if (ms >= 86400000)
        ms = 86399999;
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
}

} // namespace

// Prints up to 15 significant digits: 0.1 gives "0.1" and 1e20 gives "1E20"; negative zero
// compares equal to 0 and prints as "0".
QString FloatToText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    QString g = QString::asprintf("%.15g", v);
    const qsizetype e = g.indexOf(QLatin1Char('e'));
    if (e < 0)
        return g;
    // 1e+20 reads 1E20 and 1e-05 reads 1E-5 in the general format.
    QString mant = g.left(e);
    QString exp = g.mid(e + 1);
    const bool neg = exp.startsWith(QLatin1Char('-'));
    // The sign is dropped from the exponent text and leading zeros are stripped after it, leaving
    // at least one digit: "e-05" becomes "E-5".
    exp.remove(0, exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+')) ? 1 : 0);
    while (exp.size() > 1 && exp.startsWith(QLatin1Char('0')))
        exp.remove(0, 1);
    return mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + exp;
}

namespace {

// Inserts a comma wherever a multiple of three digits remains: "1234567" gets commas before
// positions 1 and 4, giving "1,234,567".
QString thousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[k];
    }
    return out;
}

struct TFormatArg {
    const TType *type;
    TFnV value;
};

// Copies fmt and replaces each % specifier with the argument at index next; next advances once per
// specifier and once per '*', and an "index:" prefix moves it, so "%1:s %0:s" swaps two arguments.
QString formatText(TCtx &c, const QString &fmt, const std::vector<TValue> &vals,
                   const std::vector<const TType *> &types, const TPos &pos)
{
    QString out;
    size_t next = 0;
    // fail throws, so bad never returns; the QString return type only lets it appear where a value
    // is expected.
    auto bad = [&]() -> QString {
        fail(c, QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt), pos);
    };
    // A '*' width or precision takes the next argument, which must be an integer.
    auto takeInt = [&]() -> int64_t {
        if (next >= vals.size() || types[next]->kind != TKind::Integer)
            bad();
        return vals[next++].i;
    };
    for (qsizetype k = 0; k < fmt.size(); ++k) {
        const QChar ch = fmt[k];
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        // A lone '%' at the end of fmt is an error.
        if (++k >= fmt.size())
            bad();
        if (fmt[k] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // [index:][-][width][.prec]type
        qsizetype save = k;
        int64_t num = -1;
        while (k < fmt.size() && fmt[k].isDigit())
            num = (num < 0 ? 0 : num) * 10 + fmt[k++].digitValue();
        // Digits followed by ':' are an argument index; otherwise k rewinds so the same digits are
        // read again as the width, as in "%5d".
        if (k < fmt.size() && fmt[k] == QLatin1Char(':') && num >= 0) {
            next = size_t(num);
            ++k;
        } else {
            k = save;
        }
        bool left = false;
        if (k < fmt.size() && fmt[k] == QLatin1Char('-')) {
            left = true;
            ++k;
        }
        int64_t width = -1, prec = -1;
        if (k < fmt.size() && fmt[k] == QLatin1Char('*')) {
            width = takeInt();
            ++k;
        } else {
            while (k < fmt.size() && fmt[k].isDigit())
                width = (width < 0 ? 0 : width) * 10 + fmt[k++].digitValue();
        }
        if (k < fmt.size() && fmt[k] == QLatin1Char('.')) {
            ++k;
            prec = 0;
            if (k < fmt.size() && fmt[k] == QLatin1Char('*')) {
                prec = takeInt();
                ++k;
            } else {
                while (k < fmt.size() && fmt[k].isDigit())
                    prec = prec * 10 + fmt[k++].digitValue();
            }
        }
        // A specifier must end in a type letter, and widths or precisions over 100000 are
        // rejected.
        if (k >= fmt.size() || width > 100000 || prec > 100000)
            bad();
        const QChar kind = fmt[k].toLower();
        if (next >= vals.size())
            bad();
        const TValue &v = vals[next];
        const TType *t = types[next];
        ++next;
        QString piece;
        switch (kind.unicode()) {
        case 'd':
        case 'u': {
            if (t->kind != TKind::Integer)
                bad();
            int64_t x = v.i;
            // %u shows a negative value of 32 bits or fewer as unsigned: -1 gives 4294967295.
            if (kind == QLatin1Char('u') && x < 0 && t->bits <= 32)
                x = int64_t(uint32_t(x));
            // The magnitude is computed in unsigned form so the smallest Int64 negates without
            // overflow; precision pads with zeros after the sign: %.4d of -7 gives "-0007".
            QString digits = QString::number(x < 0 ? -(x + 1) + uint64_t(1) : uint64_t(x));
            if (prec > digits.size())
                digits = QString(qsizetype(prec - digits.size()), QLatin1Char('0')) + digits;
            piece = (x < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (t->kind != TKind::Integer)
                bad();
            // Values of 32 bits or fewer are printed from their low 32 bits: -1 gives "FFFFFFFF",
            // not sixteen F digits.
            const uint64_t x = t->bits <= 32 ? uint64_t(uint32_t(v.i)) : uint64_t(v.i);
            piece = QString::number(x, 16).toUpper();
            if (prec > piece.size())
                piece = QString(qsizetype(prec - piece.size()), QLatin1Char('0')) + piece;
            break;
        }
        case 's':
            if (t->kind == TKind::String)
                piece = v.s;
            else if (t->kind == TKind::Char)
                piece = QString(QChar(char16_t(v.i)));
            else
                bad();
            // Precision cuts a string: %.2s of 'abc' gives "ab".
            if (prec >= 0 && prec < piece.size())
                piece.truncate(qsizetype(prec));
            break;
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            if (!t->IsNumeric())
                bad();
            // Integer arguments are accepted and converted to double.
            const double x = t->kind == TKind::Real ? v.d : double(v.i);
            if (kind == QLatin1Char('f')) {
                // Fixed notation defaults to two decimals when no precision is given.
                piece = QString::number(x, 'f', int(prec < 0 ? 2 : prec));
            } else if (kind == QLatin1Char('n') || kind == QLatin1Char('m')) {
                // %n and %m are printed the same way here: -1234.5 gives "-1,234.50".
                QString fixed = QString::number(std::fabs(x), 'f', int(prec < 0 ? 2 : prec));
                const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
                QString whole = dot < 0 ? fixed : fixed.left(dot);
                piece = (x < 0 ? QStringLiteral("-") : QString()) + thousands(whole) +
                        (dot < 0 ? QString() : fixed.mid(dot));
            } else if (kind == QLatin1Char('e')) {
                // Delphi: one digit, the point, prec-1 digits, E, sign, 3 digits.
                const int digits = int(prec < 1 ? 15 : std::min<int64_t>(prec, 18));
                // Precision is held to 1..18 significant digits with 15 by default; %.2e of 1234.5
                // prints "1.2E+03", and the exponent is padded to three digits, giving "1.2E+003".
                QString e = QString::asprintf("%.*E", digits - 1, x);
                const qsizetype at = e.indexOf(QLatin1Char('E'));
                QString exp = e.mid(at + 2);
                while (exp.size() < 3)
                    exp.prepend(QLatin1Char('0'));
                piece = e.left(at + 2) + exp;
            } else {
                // A precision outside 1..15 falls back to FloatToText; otherwise %.3g of 123456
                // gives "1.23E+05", shown as "1.23E05".
                if (prec < 0 || prec > 15) {
                    piece = FloatToText(x);
                } else {
                    QString g = QString::asprintf("%.*g", int(prec == 0 ? 1 : prec), x);
                    piece = g.toUpper().replace(QLatin1String("E+"), QLatin1String("E"));
                }
            }
            break;
        }
        default:
            bad();
        }
        // Width only pads with spaces, on the right with '-' and on the left without it; it never
        // shortens a piece.
        if (width > piece.size())
            piece = left ? piece.leftJustified(qsizetype(width))
                         : piece.rightJustified(qsizetype(width));
        out += piece;
    }
    return out;
}

} // namespace

// Registers the standard types and natives in the standard scope; each native gets a slot array
// where s[0] receives the result and s[1], s[2]... hold the arguments in heading order, with var
// arguments reached through RefOf.
void DeclareStandardLibrary(TCompiler &cc)
{
    TScope *std = cc.StdScope();
    auto def = [&](const char *heading, TNativeFn fn) {
        // These headings are fixed text, so one that fails to declare stops the program at once.
        if (!cc.DeclareRoutineGet(QLatin1String(heading), std::move(fn), std))
            qFatal("standard declaration %s", heading);
    };
    // The enum order fixes the bit numbers StringReplace reads: rfReplaceAll is bit 0 and
    // rfIgnoreCase is bit 1.
    cc.DeclareType(QStringLiteral("TReplaceFlags"),
                   QStringLiteral("set of (rfReplaceAll, rfIgnoreCase)"), std);
    cc.DeclareType(QStringLiteral("TFloatFormat"),
                   QStringLiteral("(ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency)"), std);

    // Strings.
    def("function Pos(const SubStr, S: string): Integer;", [](TCtx &, TValue *s, const TPos &) {
        // Positions are 1-based, and a missing substring gives indexOf -1, so the result is 0; an
        // empty SubStr gives 0 as well.
        s[0].i = s[1].s.isEmpty() ? 0 : s[2].s.indexOf(s[1].s) + 1;
    });
    def("function UpperCase(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = asciiCase(s[1].s, true); });
    def("function LowerCase(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = asciiCase(s[1].s, false); });
    def("function AnsiUpperCase(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = s[1].s.toUpper(); });
    def("function AnsiLowerCase(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = s[1].s.toLower(); });
    def("function Trim(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = trimRight(trimLeft(s[1].s)); });
    def("function TrimLeft(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = trimLeft(s[1].s); });
    def("function TrimRight(const S: string): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = trimRight(s[1].s); });
    def("function StringOfChar(Ch: Char; Count: Integer): string;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            // Counts above kMaxElements fail as out of memory; zero or negative counts give an
            // empty string.
            if (s[2].i > kMaxElements)
                fail(c, QStringLiteral("Out of memory"), pos);
            s[0].s = s[2].i <= 0 ? QString() : QString(qsizetype(s[2].i), QChar(char16_t(s[1].i)));
        });
    def("function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): "
        "string;",
        [](TCtx &, TValue *s, const TPos &) {
            // A set with no composite is empty, so both flags are off.
            const bool all = s[4].p && s[4].p->bits[0];
            const Qt::CaseSensitivity cs =
                s[4].p && s[4].p->bits[1] ? Qt::CaseInsensitive : Qt::CaseSensitive;
            QString out = s[1].s;
            // An empty OldPattern returns S unchanged.
            if (s[2].s.isEmpty()) {
                s[0].s = out;
                return;
            }
            if (all) {
                out.replace(s[2].s, s[3].s, cs);
            } else {
                const qsizetype at = out.indexOf(s[2].s, 0, cs);
                if (at >= 0)
                    out.replace(at, s[2].s.size(), s[3].s);
            }
            s[0].s = out;
        });
    def("function QuotedStr(const S: string): string;", [](TCtx &, TValue *s, const TPos &) {
        QString q = s[1].s;
        q.replace(QLatin1String("'"), QLatin1String("''"));
        s[0].s = QLatin1Char('\'') + q + QLatin1Char('\'');
    });
    def("function CompareStr(const S1, S2: string): Integer;",
        [](TCtx &, TValue *s, const TPos &) { s[0].i = QString::compare(s[1].s, s[2].s); });
    def("function CompareText(const S1, S2: string): Integer;",
        [](TCtx &, TValue *s, const TPos &) {
            s[0].i = QString::compare(asciiCase(s[1].s, true), asciiCase(s[2].s, true));
        });
    def("function SameText(const S1, S2: string): Boolean;", [](TCtx &, TValue *s, const TPos &) {
        s[0].i = asciiCase(s[1].s, true) == asciiCase(s[2].s, true);
    });
    def("function UpCase(Ch: Char): Char;", [](TCtx &, TValue *s, const TPos &) {
        // Only 'a'..'z' are raised.
        s[0].i = s[1].i >= 'a' && s[1].i <= 'z' ? s[1].i - 32 : s[1].i;
    });

    // Conversions.
    def("function IntToStr(Value: Int64): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = QString::number(s[1].i); });
    def("function IntToHex(Value: Int64; Digits: Integer): string;",
        [](TCtx &, TValue *s, const TPos &) {
            // Negative values are printed from all 64 bits; Digits, held to 0..32, is a minimum
            // width and never cuts: IntToHex(255, 4) gives "00FF".
            s[0].s = QString::number(uint64_t(s[1].i), 16)
                         .toUpper()
                         .rightJustified(qsizetype(std::clamp<int64_t>(s[2].i, 0, 32)),
                                         QLatin1Char('0'));
        });
    def("function StrToInt(const S: string): Integer;", [](TCtx &c, TValue *s, const TPos &pos) {
        const int64_t v = strToInt(c, s[1].s, pos);
        // Text that parses as Int64 but lies outside the 32-bit range fails the same way as
        // unreadable text.
        if (v < INT32_MIN || v > INT32_MAX)
            fail(c, QStringLiteral("'%1' is not a valid integer value").arg(s[1].s), pos);
        s[0].i = v;
    });
    def("function StrToInt64(const S: string): Int64;",
        [](TCtx &c, TValue *s, const TPos &pos) { s[0].i = strToInt(c, s[1].s, pos); });
    def("function StrToIntDef(const S: string; Default: Integer): Integer;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            bool ok = false;
            const int64_t v = strToInt(c, s[1].s, pos, &ok);
            // The default is returned for unreadable text and for values outside the 32-bit range.
            s[0].i = ok && v >= INT32_MIN && v <= INT32_MAX ? v : s[2].i;
        });
    def("function StrToFloat(const S: string): Double;", [](TCtx &c, TValue *s, const TPos &pos) {
        bool ok = false;
        s[0].d = s[1].s.trimmed().toDouble(&ok);
        if (!ok)
            fail(c, QStringLiteral("'%1' is not a valid floating point value").arg(s[1].s), pos);
    });
    def("function StrToFloatDef(const S: string; Default: Double): Double;",
        [](TCtx &, TValue *s, const TPos &) {
            bool ok = false;
            const double v = s[1].s.trimmed().toDouble(&ok);
            s[0].d = ok ? v : s[2].d;
        });
    def("function FloatToStr(Value: Double): string;",
        [](TCtx &, TValue *s, const TPos &) { s[0].s = FloatToText(s[1].d); });

    // Arithmetic.
    using TMath = double (*)(double);
    const std::pair<const char *, TMath> maths[] = {
        {"function Sqrt(X: Double): Double;", [](double x) { return std::sqrt(x); }},
        {"function Sin(X: Double): Double;", [](double x) { return std::sin(x); }},
        {"function Cos(X: Double): Double;", [](double x) { return std::cos(x); }},
        {"function ArcTan(X: Double): Double;", [](double x) { return std::atan(x); }},
        {"function Exp(X: Double): Double;", [](double x) { return std::exp(x); }},
        {"function Ln(X: Double): Double;", [](double x) { return std::log(x); }},
        {"function Int(X: Double): Double;", [](double x) { return std::trunc(x); }},
        {"function Frac(X: Double): Double;", [](double x) { return x - std::trunc(x); }},
    };
    for (const auto &[heading, fn] : maths) {
        TMath f = fn;
        // Ln is recognised by comparing its function pointer with the sixth entry, so the table's
        // order must stay as it is.
        const bool isLn = f == maths[5].second;
        def(heading, [f, isLn](TCtx &c, TValue *s, const TPos &pos) {
            // Ln(0) and Ln(-1) fail before std::log runs; Sqrt(-1) fails afterwards through its
            // NaN result, and Exp(1000) through its infinity.
            if (isLn && s[1].d <= 0) // Ln of zero or less
                fail(c, QStringLiteral("Invalid floating point operation"), pos);
            s[0].d = checkedReal(c, f(s[1].d), pos);
        });
    }
    def("function Power(const Base, Exponent: Double): Double;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            s[0].d = checkedReal(c, std::pow(s[1].d, s[2].d), pos);
        });
    def("function Pi: Double;", [](TCtx &, TValue *s, const TPos &) { s[0].d = M_PI; });
    def("function Round(X: Double): Int64;", [](TCtx &c, TValue *s, const TPos &pos) {
        // Round(2.5) gives 2 and Round(3.5) gives 4 under the default rounding mode.
        s[0].i = realToInt(c, std::nearbyint(s[1].d), pos); // ties to even, as Delphi
    });
    def("function Trunc(X: Double): Int64;",
        [](TCtx &c, TValue *s, const TPos &pos) { s[0].i = realToInt(c, s[1].d, pos); });
    def("function Odd(X: Int64): Boolean;",
        [](TCtx &, TValue *s, const TPos &) { s[0].i = (s[1].i & 1) != 0; });
    def("procedure Randomize;", [](TCtx &, TValue *, const TPos &) {
        // Reseeds the calling thread's engine from the millisecond clock.
        randomEngine().seed(uint64_t(QDateTime::currentMSecsSinceEpoch()));
    });

    // Dates and times.
    def("function Now: TDateTime;", [](TCtx &, TValue *s, const TPos &) {
        const QDateTime now = QDateTime::currentDateTime();
        s[0].d = dateNumber(now.date()) + timeNumber(now.time());
    });
    def("function Date: TDateTime;",
        [](TCtx &, TValue *s, const TPos &) { s[0].d = dateNumber(QDate::currentDate()); });
    def("function Time: TDateTime;",
        [](TCtx &, TValue *s, const TPos &) { s[0].d = timeNumber(QTime::currentTime()); });
    def("function EncodeDate(Year, Month, Day: Word): TDateTime;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            const QDate d(int(s[1].i), int(s[2].i), int(s[3].i));
            // QDate rejects dates such as 30 February; years below 1 are refused separately.
            if (!d.isValid() || s[1].i < 1)
                fail(c, QStringLiteral("Invalid argument to date encode"), pos);
            s[0].d = dateNumber(d);
        });
    def("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            if (s[1].i > 23 || s[2].i > 59 || s[3].i > 59 || s[4].i > 999)
                fail(c, QStringLiteral("Invalid argument to time encode"), pos);
            // EncodeTime(6, 0, 0, 0) gives 0.25.
            s[0].d = ((s[1].i * 60 + s[2].i) * 60 + s[3].i) / 86400.0 + s[4].i / 86400000.0;
        });
    def("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);",
        [](TCtx &c, TValue *s, const TPos &pos) {
            // NaN, infinities and values more than three million days from day 0 fail before
            // decoding.
            if (!std::isfinite(s[1].d) || std::fabs(s[1].d) > 3.0e6)
                fail(c, QStringLiteral("Invalid date"), pos);
            QDate d;
            QTime t;
            decodeNumber(s[1].d, d, t);
            // The var arguments are written through the references in their slots.
            RefOf(s[2])->i = d.year();
            RefOf(s[3])->i = d.month();
            RefOf(s[4])->i = d.day();
        });
    def("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);",
        [](TCtx &c, TValue *s, const TPos &pos) {
            if (!std::isfinite(s[1].d) || std::fabs(s[1].d) > 3.0e6)
                fail(c, QStringLiteral("Invalid date"), pos);
            QDate d;
            QTime t;
            decodeNumber(s[1].d, d, t);
            RefOf(s[2])->i = t.hour();
            RefOf(s[3])->i = t.minute();
            RefOf(s[4])->i = t.second();
            RefOf(s[5])->i = t.msec();
        });
    def("function DayOfWeek(const DateTime: TDateTime): Word;",
        [](TCtx &c, TValue *s, const TPos &pos) {
            if (!std::isfinite(s[1].d) || std::fabs(s[1].d) > 3.0e6)
                fail(c, QStringLiteral("Invalid date"), pos);
            QDate d;
            QTime t;
            decodeNumber(s[1].d, d, t);
            // QDate numbers Monday 1 to Sunday 7; %7+1 turns that into Sunday 1, Monday 2 ...
            // Saturday 7.
            s[0].i = d.dayOfWeek() % 7 + 1;
        });
    DeclareFormatDateTime(cc);
}

// The routines compiled from their arguments ---------------------------------

bool CompileStandardCall(TCompiler &cc, const QString &name, const std::vector<const TNode *> &args,
                         const TPos &pos, TExpr &out)
{
    // Returns false only when the name is not one compiled here, leaving the caller to resolve it;
    // otherwise it returns true, with out filled in, or with an error already reported through cc.
    const TBuiltinTypes &b = B();
    // After a count error the call still counts as handled, so the routine returns true and out is
    // left unset.
    auto need = [&](size_t lo, size_t hi) {
        if (args.size() < lo) {
            cc.Error(pos, QStringLiteral("Not enough actual parameters"));
            return false;
        }
        if (args.size() > hi) {
            cc.Error(pos, QStringLiteral("Too many actual parameters"));
            return false;
        }
        return true;
    };
    // Reports the mismatch, clears out, and still counts the call as handled.
    auto mismatch = [&](const TNode *n) {
        cc.Error(n ? n->pos : pos, QStringLiteral("Type mismatch"));
        out = TExpr{};
        return true;
    };
    auto arg = [&](size_t k) { return cc.Expr(*args[k]); };
    // For arguments the routine writes to: the expression needs an address and must not be
    // read-only, so a constant or a plain value is rejected.
    auto variable = [&](size_t k, TExpr &e) {
        e = arg(k);
        if (!e.type)
            return false;
        if (!e.addr || e.readOnly) {
            cc.Error(args[k]->pos, QStringLiteral("Variable required"));
            return false;
        }
        return true;
    };

    // Names are compared against lower-case literals only.
    if (name == QLatin1String("length")) {
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        if (!e.type)
            return true;
        if (e.type->kind == TKind::String) {
            // When the string has an address, its size is read in place; otherwise the string
            // expression is evaluated.
            if (e.addr) {
                TFnA a = e.addr;
                out = cc.Ordinal(
                    &b.Integer, [a](TCtx &c) { return int64_t(a(c)->s.size()); }, pos);
            } else {
                TFnS f = e.s;
                out = cc.Ordinal(
                    &b.Integer, [f](TCtx &c) { return int64_t(f(c).size()); }, pos);
            }
            // A constant argument keeps the result constant before it is passed to Fold, as for
            // Length('abc').
            out.isConst = e.isConst;
            out = cc.Fold(out);
        } else if (e.type->kind == TKind::Char) {
            // A Char always has length 1.
            out = cc.Constant(&b.Integer, TValue{1, 0, {}, {}}, pos);
        } else if (e.type->kind == TKind::DynArray) {
            TFnV f = e.v;
            if (e.addr) {
                TFnA a = e.addr;
                out = cc.Ordinal(
                    &b.Integer,
                    [a](TCtx &c) {
                        const TValue *v = a(c);
                        // A dynamic array without a composite (nil) has length 0.
                        return int64_t(v->p ? v->p->items.size() : 0);
                    },
                    pos);
            } else {
                out = cc.Ordinal(
                    &b.Integer,
                    [f](TCtx &c) {
                        const TValue v = f(c);
                        return int64_t(v.p ? v.p->items.size() : 0);
                    },
                    pos);
            }
        } else if (e.type->kind == TKind::StaticArray) {
            // A static array's length is fixed by its type.
            out = cc.Constant(&b.Integer, TValue{e.type->Count(), 0, {}, {}}, pos);
        } else {
            return mismatch(args[0]);
        }
        return true;
    }
    if (name == QLatin1String("setlength")) {
        if (!need(2, 2))
            return true;
        TExpr v, n = arg(1);
        if (!variable(0, v) || !n.type)
            return true;
        if (n.type->kind != TKind::Integer)
            return mismatch(args[1]);
        TFnA a = v.addr;
        TFnI fn = n.i;
        if (v.type->kind == TKind::String) {
            out.exec = [a, fn, pos](TCtx &c) {
                // A negative length becomes 0; new characters are QChar(0).
                const int64_t len = std::max<int64_t>(fn(c), 0);
                if (len > kMaxElements)
                    fail(c, QStringLiteral("Out of memory"), pos);
                a(c)->s.resize(qsizetype(len), QChar(0));
            };
        } else if (v.type->kind == TKind::DynArray) {
            const TType *et = v.type->elem;
            out.exec = [a, fn, et, pos](TCtx &c) {
                const int64_t len = std::max<int64_t>(fn(c), 0);
                if (len > kMaxElements)
                    fail(c, QStringLiteral("Out of memory"), pos);
                TValue *arr = a(c);
                // A new array: other holders of the old one keep it as it was.
                auto fresh = std::make_shared<TComposite>();
                fresh->items.reserve(size_t(len));
                // The first min(old, new) items are cloned and the rest get defaults: [1,2,3] set
                // to length 5 keeps 1,2,3 and adds two defaults; length 0 leaves the array nil.
                const size_t keep = arr->p ? std::min(arr->p->items.size(), size_t(len)) : 0;
                for (size_t k = 0; k < keep; ++k)
                    fresh->items.push_back(CloneValue(arr->p->items[k], et));
                while (fresh->items.size() < size_t(len))
                    fresh->items.push_back(DefaultValue(et));
                arr->p = len ? fresh : nullptr;
            };
        } else {
            return mismatch(args[0]);
        }
        out.pos = pos;
        return true;
    }
    if (name == QLatin1String("copy")) {
        if (!need(2, 3))
            return true;
        TExpr s = arg(0), i = arg(1);
        // Without a count, INT32_MAX stands in, so the rest of the text is copied.
        TExpr n =
            args.size() > 2 ? arg(2) : cc.Constant(&b.Integer, TValue{INT32_MAX, 0, {}, {}}, pos);
        if (!s.type || !i.type || !n.type)
            return true;
        if (i.type->kind != TKind::Integer)
            return mismatch(args[1]);
        if (n.type->kind != TKind::Integer)
            return mismatch(args[2]);
        TFnI fi = i.i, fn = n.i;
        if (s.type->IsStringLike()) {
            TFnS fs = cc.AsStr(s);
            out = cc.Str(
                [fs, fi, fn](TCtx &c) {
                    const QString t = fs(c);
                    // String indexes are 1-based, with anything below 1 read as 1: Copy('hello',
                    // 2, 3) takes mid(1, 3), giving 'ell'; a start past the end or a count of 0 or
                    // less gives ''.
                    int64_t from = std::max<int64_t>(fi(c), 1);
                    const int64_t count = fn(c);
                    if (from > t.size() || count <= 0)
                        return QString();
                    return t.mid(qsizetype(from - 1),
                                 qsizetype(std::min<int64_t>(count, t.size())));
                },
                pos);
        } else if (s.type->kind == TKind::DynArray) {
            TFnV fa = s.v;
            const TType *et = s.type->elem;
            out = cc.Composite(
                s.type,
                [fa, fi, fn, et](TCtx &c) {
                    const TValue a = fa(c);
                    TValue r;
                    const int64_t size = a.p ? int64_t(a.p->items.size()) : 0;
                    // Array indexes are 0-based and clamped: with five items, Copy(a, 3, 10) takes
                    // items 3 and 4.
                    const int64_t from = std::clamp<int64_t>(fi(c), 0, size);
                    const int64_t count = std::clamp<int64_t>(fn(c), 0, size - from);
                    if (count > 0) {
                        r.p = std::make_shared<TComposite>();
                        for (int64_t k = from; k < from + count; ++k)
                            r.p->items.push_back(CloneValue(a.p->items[size_t(k)], et));
                    }
                    return r;
                },
                pos);
        } else {
            return mismatch(args[0]);
        }
        return true;
    }
    if (name == QLatin1String("inc") || name == QLatin1String("dec")) {
        if (!need(1, 2))
            return true;
        TExpr v;
        if (!variable(0, v))
            return true;
        if (!v.type->IsOrdinal())
            return mismatch(args[0]);
        TExpr n = args.size() > 1 ? arg(1) : cc.Constant(&b.Integer, TValue{1, 0, {}, {}}, pos);
        if (!n.type)
            return true;
        if (n.type->kind != TKind::Integer)
            return mismatch(args[1]);
        const int64_t sign = name == QLatin1String("inc") ? 1 : -1;
        TFnA a = v.addr;
        TFnI fn = n.i;
        const TType *t = v.type;
        out.exec = [a, fn, t, sign](TCtx &c) {
            const int64_t step = fn(c);
            TValue *x = a(c);
            // The step is added in unsigned arithmetic, Dec adding its negation, so no signed
            // overflow occurs, and the sum goes through WrapOrdinal with the variable's type.
            x->i = WrapOrdinal(t, int64_t(uint64_t(x->i) + uint64_t(sign * step)));
        };
        out.pos = pos;
        return true;
    }
    if (name == QLatin1String("ord") || name == QLatin1String("chr") ||
        name == QLatin1String("succ") || name == QLatin1String("pred") ||
        name == QLatin1String("odd")) {
        // Odd is not compiled here, so the native Odd declared above handles it.
        if (name == QLatin1String("odd"))
            return false;
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        if (!e.type)
            return true;
        if (!e.type->IsOrdinal())
            return mismatch(args[0]);
        TFnI f = e.i;
        if (name == QLatin1String("ord")) {
            // Ord returns Int64 for 64-bit ordinals and Integer for all others.
            out = cc.Ordinal(e.type->bits == 64 ? &b.Int64 : &b.Integer, f, pos);
        } else if (name == QLatin1String("chr")) {
            out = cc.Ordinal(
                &b.Char, [f](TCtx &c) { return int64_t(uint16_t(f(c))); }, pos);
        } else {
            const int64_t d = name == QLatin1String("succ") ? 1 : -1;
            const TType *t = e.type;
            out = cc.Ordinal(
                t, [f, d, t](TCtx &c) { return WrapOrdinal(t, f(c) + d); }, pos);
        }
        out.isConst = e.isConst;
        out = cc.Fold(out);
        return true;
    }
    if (name == QLatin1String("low") || name == QLatin1String("high")) {
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        // When the argument names a type, as in High(Integer), typeRef is used and only bounds
        // fixed by the type can be given.
        const TType *t = e.typeRef ? e.typeRef : e.type;
        if (!t)
            return true;
        const bool high = name == QLatin1String("high");
        if (t->IsOrdinal() || t->kind == TKind::StaticArray) {
            const TType *rt = t->kind == TKind::StaticArray ? t->index : t;
            // Integer bounds come out as Integer or Int64 by width; enums and chars keep their own
            // type, and a static array's bounds take the type of its index.
            out = cc.Constant(rt->kind == TKind::Integer ? (rt->bits == 64 ? &b.Int64 : &b.Integer)
                                                         : rt,
                              TValue{high ? t->hi : t->lo, 0, {}, {}}, pos);
        } else if (t->kind == TKind::DynArray && !e.typeRef) {
            TFnV f = e.v;
            // For a dynamic array, High is the length minus one, -1 when nil, and Low is always 0.
            out = high ? cc.Ordinal(
                             &b.Integer,
                             [f](TCtx &c) {
                                 const TValue v = f(c);
                                 return int64_t(v.p ? v.p->items.size() : 0) - 1;
                             },
                             pos)
                       : cc.Constant(&b.Integer, TValue{}, pos);
        } else if (t->kind == TKind::String && !e.typeRef) {
            TFnS f = e.s;
            // For a string, High is the length and Low is always 1.
            out = high ? cc.Ordinal(
                             &b.Integer, [f](TCtx &c) { return int64_t(f(c).size()); }, pos)
                       : cc.Constant(&b.Integer, TValue{1, 0, {}, {}}, pos);
        } else {
            return mismatch(args[0]);
        }
        return true;
    }
    if (name == QLatin1String("sizeof")) {
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        const TType *t = e.typeRef ? e.typeRef : e.type;
        if (!t)
            return true;
        // Sizes add up recursively: a set counts 32 bytes, a record the sum of its fields with no
        // padding, and every kind not listed 8; array[1..10] of a 32-bit integer gives 40.
        std::function<int64_t(const TType *)> size = [&](const TType *x) -> int64_t {
            switch (x->kind) {
            case TKind::Integer:
            case TKind::Enum:
                return x->bits / 8;
            case TKind::Boolean:
                return 1;
            case TKind::Char:
                return 2;
            case TKind::Real:
                return x->name == QLatin1String("Single") ? 4 : 8;
            case TKind::Set:
                return 32;
            case TKind::StaticArray:
                return x->Count() * size(x->elem);
            case TKind::Record: {
                int64_t sum = 0;
                for (const auto &f : x->fields)
                    sum += size(f.type);
                return sum;
            }
            default:
                return 8;
            }
        };
        out = cc.Constant(&b.Integer, TValue{size(t), 0, {}, {}}, pos);
        return true;
    }
    if (name == QLatin1String("include") || name == QLatin1String("exclude")) {
        if (!need(2, 2))
            return true;
        TExpr s, e = arg(1);
        if (!variable(0, s) || !e.type)
            return true;
        if (s.type->kind != TKind::Set)
            return mismatch(args[0]);
        if (!e.type->IsOrdinal())
            return mismatch(args[1]);
        TFnA a = s.addr;
        TFnI f = e.i;
        const bool on = name == QLatin1String("include");
        out.exec = [a, f, on](TCtx &c) {
            const int64_t x = f(c);
            TValue *v = a(c);
            // A new composite holds the changed bits, so other holders of the old set keep it as
            // it was; ordinals outside 0..255 leave the bits unchanged.
            auto fresh = std::make_shared<TComposite>();
            if (v->p)
                fresh->bits = v->p->bits;
            if (x >= 0 && x < 256)
                fresh->bits.set(size_t(x), on);
            v->p = fresh;
        };
        out.pos = pos;
        return true;
    }
    if (name == QLatin1String("abs") || name == QLatin1String("sqr")) {
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        if (!e.type)
            return true;
        const bool abs = name == QLatin1String("abs");
        if (e.type->kind == TKind::Integer) {
            TFnI f = e.i;
            const TType *t = IntegerResult(e.type, e.type);
            out = abs ? cc.Ordinal(
                            t,
                            [f, t](TCtx &c) {
                                const int64_t x = f(c);
                                // Negation in unsigned arithmetic avoids signed overflow on the
                                // type's smallest value; the result is then passed to WrapOrdinal.
                                return WrapOrdinal(t, x < 0 ? int64_t(0ull - uint64_t(x)) : x);
                            },
                            pos)
                      : cc.Ordinal(
                            t,
                            [f, t](TCtx &c) {
                                const uint64_t x = uint64_t(f(c));
                                // The square is taken in unsigned arithmetic, which wraps instead
                                // of overflowing, and the result goes through WrapOrdinal.
                                return WrapOrdinal(t, int64_t(x * x));
                            },
                            pos);
        } else if (e.type->kind == TKind::Real) {
            TFnR f = e.r;
            out = abs ? cc.Real([f](TCtx &c) { return std::fabs(f(c)); }, pos)
                      : cc.Real(
                            [f](TCtx &c) {
                                const double x = f(c);
                                return x * x;
                            },
                            pos);
        } else {
            return mismatch(args[0]);
        }
        out.isConst = e.isConst;
        out = cc.Fold(out);
        return true;
    }
    if (name == QLatin1String("min") || name == QLatin1String("max")) {
        if (!need(2, 2))
            return true;
        TExpr x = arg(0), y = arg(1);
        if (!x.type || !y.type)
            return true;
        const bool mx = name == QLatin1String("max");
        // Two integers give an integer result; any other pair of numbers is compared as reals, so
        // Max(1, 2.5) gives 2.5.
        if (x.type->kind == TKind::Integer && y.type->kind == TKind::Integer) {
            TFnI f = x.i, g = y.i;
            out = cc.Ordinal(
                IntegerResult(x.type, y.type),
                [f, g, mx](TCtx &c) {
                    const int64_t a = f(c), b2 = g(c);
                    return mx ? std::max(a, b2) : std::min(a, b2);
                },
                pos);
        } else if (x.type->IsNumeric() && y.type->IsNumeric()) {
            TFnR f = cc.AsReal(x), g = cc.AsReal(y);
            out = cc.Real(
                [f, g, mx](TCtx &c) {
                    const double a = f(c), b2 = g(c);
                    return mx ? std::max(a, b2) : std::min(a, b2);
                },
                pos);
        } else {
            return mismatch(args[0]);
        }
        out.isConst = x.isConst && y.isConst;
        out = cc.Fold(out);
        return true;
    }
    if (name == QLatin1String("random")) {
        if (!need(0, 1))
            return true;
        if (args.empty()) {
            out = cc.Real(
                [](TCtx &) {
                    // Without an argument, Random gives a real in [0, 1) from the thread's engine.
                    return std::uniform_real_distribution<double>(0.0, 1.0)(randomEngine());
                },
                pos);
            return true;
        }
        TExpr n = arg(0);
        if (!n.type)
            return true;
        if (n.type->kind != TKind::Integer)
            return mismatch(args[0]);
        TFnI f = n.i;
        out = cc.Ordinal(
            &b.Integer,
            [f](TCtx &c) {
                const int64_t range = f(c);
                // A range of 0 or less gives 0; otherwise the result lies in 0..range-1.
                if (range <= 0)
                    return int64_t(0);
                return int64_t(
                    std::uniform_int_distribution<int64_t>(0, range - 1)(randomEngine()));
            },
            pos);
        return true;
    }
    if (name == QLatin1String("assigned")) {
        if (!need(1, 1))
            return true;
        TExpr e = arg(0);
        if (!e.type)
            return true;
        // The result is true when the value holds a composite, so a dynamic array emptied by
        // SetLength(a, 0) reads as not assigned.
        if (e.type->kind != TKind::Class && e.type->kind != TKind::DynArray)
            return mismatch(args[0]);
        TFnV f = e.v;
        out = cc.Ordinal(
            &b.Boolean, [f](TCtx &c) { return int64_t(f(c).p != nullptr); }, pos);
        return true;
    }
    if (name == QLatin1String("delete")) {
        if (!need(3, 3))
            return true;
        TExpr s, i = arg(1), n = arg(2);
        if (!variable(0, s) || !i.type || !n.type)
            return true;
        if (s.type->kind != TKind::String)
            return mismatch(args[0]);
        if (i.type->kind != TKind::Integer || n.type->kind != TKind::Integer)
            return mismatch(args[1]);
        TFnA a = s.addr;
        TFnI fi = i.i, fn = n.i;
        out.exec = [a, fi, fn](TCtx &c) {
            const int64_t from = fi(c), count = fn(c);
            QString &t = a(c)->s;
            // A start outside 1..length or a count of 0 or less changes nothing; QString::remove
            // stops at the end, so Delete of 'hello' at 2 for 10 leaves 'h'.
            if (from < 1 || from > t.size() || count <= 0)
                return;
            t.remove(qsizetype(from - 1), qsizetype(std::min<int64_t>(count, t.size())));
        };
        out.pos = pos;
        return true;
    }
    if (name == QLatin1String("insert")) {
        if (!need(3, 3))
            return true;
        TExpr src = arg(0), s, i = arg(2);
        if (!src.type || !variable(1, s) || !i.type)
            return true;
        if (!src.type->IsStringLike() || s.type->kind != TKind::String)
            return mismatch(args[0]);
        if (i.type->kind != TKind::Integer)
            return mismatch(args[2]);
        TFnS fs = cc.AsStr(src);
        TFnA a = s.addr;
        TFnI fi = i.i;
        out.exec = [fs, a, fi](TCtx &c) {
            const QString piece = fs(c);
            const int64_t at = fi(c);
            QString &t = a(c)->s;
            // The position is clamped to 1..length+1: Insert('x', s, 0) prepends and Insert('x',
            // s, 99) appends.
            t.insert(qsizetype(std::clamp<int64_t>(at, 1, t.size() + 1) - 1), piece);
        };
        out.pos = pos;
        return true;
    }
    if (name == QLatin1String("format")) {
        if (!need(2, 2))
            return true;
        TExpr f = arg(0);
        if (!f.type)
            return true;
        if (!f.type->IsStringLike())
            return mismatch(args[0]);
        // The argument list must be written as a bracket list in the call; an array held in a
        // variable is rejected.
        if (args[1]->kind != TNodeKind::SetCtor)
            return mismatch(args[1]);
        std::vector<TFnV> values;
        std::vector<const TType *> types;
        for (const auto &item : args[1]->a) {
            TExpr e = cc.Expr(*item);
            if (!e.type)
                return true;
            if (!e.type->IsOrdinal() && !e.type->IsNumeric() && !e.type->IsStringLike())
                return mismatch(item.get());
            // Each item keeps its static type, and formatText checks that type against the
            // specifier it meets at run time.
            values.push_back(cc.AsValue(e));
            types.push_back(e.type);
        }
        TFnS fs = cc.AsStr(f);
        out = cc.Str(
            [fs, values, types, pos](TCtx &c) {
                // The items are evaluated in order on every call and then formatted with the
                // format text.
                std::vector<TValue> vals;
                vals.reserve(values.size());
                for (const auto &v : values)
                    vals.push_back(v(c));
                return formatText(c, fs(c), vals, types, pos);
            },
            pos);
        return true;
    }
    return false;
}

} // namespace kscript
