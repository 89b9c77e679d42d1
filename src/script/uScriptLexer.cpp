/*
 * Turns a script's lines into a flat token vector for the parser. Tokenize joins the lines with
 * newlines and hands them to a one-shot TLexer. Its Run loop alternates between skipping blanks
 * and comments and reading one token, and it tracks row and column as it advances so that every
 * token carries its position. Lexical faults are appended to the caller's error vector and
 * scanning goes on, so one pass reports every fault. Run returns only once the text is used up, so
 * the output always ends with a default End token placed just past the text.
 */
#include "uScriptLexer.h"

#include <QSet>

#include <cmath>

namespace kscript {

// Matching is exact, so the caller must lower-case the word first, as next() does.
bool IsKeyword(const QString &lowerWord)
{
    static const QSet<QString> words = {
        "and",    "array",    "begin",  "case",      "const",     "div",
        "do",     "downto",   "else",   "end",       "except",    "finally",
        "for",    "function", "if",     "in",        "mod",       "nil",
        "not",    "of",       "or",     "procedure", "program",   "raise",
        "record", "repeat",   "set",    "shl",       "shr",       "then",
        "to",     "try",      "type",   "until",     "var",       "while",
        "with",   "xor",      "out",    "class",     "uses",      "inherited",
        "goto",   "label",    "packed", "unit",      "interface", "implementation"};
    return words.contains(lowerWord);
}

namespace {

class TLexer
{
public:
    TLexer(const QStringList &lines, int file, std::vector<TLexError> &errors)
        : m_errors(errors), m_file(file)
    {
        // Joining with '\n' lets advance() count rows from newlines alone, with rows starting at
        // 1.
        m_text = lines.join(QLatin1Char('\n'));
    }

    std::vector<TToken> Run()
    {
        std::vector<TToken> out;
        for (;;) {
            skipBlanks();
            TToken t;
            // The position is taken after blanks, so each token, and the final End, points at its
            // own first character.
            t.pos = pos();
            if (m_at >= m_text.size()) {
                out.push_back(t);
                return out;
            }
            // A false result means next() reported an error and produced nothing; it has already
            // moved on, so the loop simply reads again.
            if (!next(t))
                continue;
            out.push_back(std::move(t));
        }
    }

private:
    // Past the end this returns a null QChar, so lookahead tests such as ch(1) == '*' fail at end
    // of text instead of reading out of range.
    QChar ch(qsizetype k = 0) const
    {
        return m_at + k < m_text.size() ? m_text[m_at + k] : QChar();
    }
    // Columns are 1-based: the first character after a newline has m_at == m_lineStart and gets
    // column 1.
    TPos pos() const { return TPos{m_row, int(m_at - m_lineStart) + 1, m_file}; }
    // Every step must go through advance(), never a bare ++m_at, or row and column drift out of
    // step with newlines. The caller must ensure m_at is inside the text.
    void advance()
    {
        if (m_text[m_at] == QLatin1Char('\n')) {
            ++m_row;
            m_lineStart = m_at + 1;
        }
        ++m_at;
    }
    void error(const TPos &p, const QString &text) { m_errors.push_back({p, text}); }

    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const QChar c = ch();
            if (c.isSpace()) {
                advance();
            } else if (c == QLatin1Char('/') && ch(1) == QLatin1Char('/')) {
                while (m_at < m_text.size() && ch() != QLatin1Char('\n'))
                    advance();
            } else if (c == QLatin1Char('{') && ch(1) != QLatin1Char('$')) {
                skipComment(QStringLiteral("}"));
            } else if (c == QLatin1Char('(') && ch(1) == QLatin1Char('*')) {
                skipComment(QStringLiteral("*)"));
            } else {
                return;
            }
        }
    }

    // An unterminated comment is reported at its opening, not at the end of text, and leaves m_at
    // at the end so that Run emits End.
    void skipComment(const QString &close)
    {
        const TPos start = pos();
        while (m_at < m_text.size() && !m_text.mid(m_at, close.size()).startsWith(close))
            advance();
        if (m_at >= m_text.size()) {
            error(start, QStringLiteral("Unterminated comment"));
            return;
        }
        for (int k = 0; k < close.size(); ++k)
            advance();
    }

    bool next(TToken &t)
    {
        const QChar c = ch();
        // Identifiers keep their written case; keywords are stored lower-cased so TToken::Is can
        // compare them against lower-case literals.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype from = m_at;
            while (ch().isLetterOrNumber() || ch() == QLatin1Char('_'))
                advance();
            t.text = m_text.mid(from, m_at - from);
            const QString lower = t.text.toLower();
            if (IsKeyword(lower)) {
                t.kind = TTok::Keyword;
                t.text = lower;
            } else {
                t.kind = TTok::Ident;
            }
            return true;
        }
        if (c.isDigit() || (c == QLatin1Char('$') && isHex(ch(1))))
            return number(t);
        if (c == QLatin1Char('\'') || c == QLatin1Char('#'))
            return string(t);
        if (c == QLatin1Char('{')) { // "{$": a directive
            const qsizetype from = m_at + 2;
            while (m_at < m_text.size() && ch() != QLatin1Char('}'))
                advance();
            if (m_at >= m_text.size()) {
                error(t.pos, QStringLiteral("Unterminated comment"));
                return false;
            }
            t.kind = TTok::Directive;
            t.text = m_text.mid(from, m_at - from).trimmed();
            advance();
            return true;
        }
        // Two-character symbols are tried before single ones, so ":=" is not split into ":" and
        // "=".
        static const char *const two[] = {":=", "<=", ">=", "<>", ".."};
        for (const char *s : two) {
            if (c == QLatin1Char(s[0]) && ch(1) == QLatin1Char(s[1])) {
                t.kind = TTok::Symbol;
                t.text = QLatin1String(s);
                advance();
                advance();
                return true;
            }
        }
        if (QStringLiteral("+-*/=<>()[],;:.^@").contains(c)) {
            t.kind = TTok::Symbol;
            t.text = QString(c);
            advance();
            return true;
        }
        // The bad character is stepped over so that scanning can resume.
        error(t.pos, QStringLiteral("Illegal character '%1'").arg(c));
        advance();
        return false;
    }

    static bool isHex(QChar c)
    {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }

    bool number(TToken &t)
    {
        const qsizetype from = m_at;
        // For "$FF" the digits after '$' are read as an unsigned 64-bit number, giving 255. Only
        // overflow of that unsigned read is reported.
        if (ch() == QLatin1Char('$')) {
            advance();
            while (isHex(ch()))
                advance();
            bool ok = false;
            t.kind = TTok::Int;
            t.i = int64_t(m_text.mid(from + 1, m_at - from - 1).toULongLong(&ok, 16));
            if (!ok)
                error(t.pos, QStringLiteral("Integer constant too large"));
            return true;
        }
        while (ch().isDigit())
            advance();
        bool real = false;
        // A fraction needs a digit after the dot, so "1..5" lexes as Int 1 followed by the ".."
        // symbol.
        if (ch() == QLatin1Char('.') && ch(1).isDigit()) {
            real = true;
            advance();
            while (ch().isDigit())
                advance();
        }
        // An exponent is taken only when a digit, or a sign and then a digit, follows the 'e'.
        // "1e5" becomes the Real 100000, while in "2e" the number ends at "2". The two advances
        // consume the 'e' and then the sign or first digit.
        if (ch().toLower() == QLatin1Char('e') &&
            (ch(1).isDigit() ||
             ((ch(1) == QLatin1Char('+') || ch(1) == QLatin1Char('-')) && ch(2).isDigit()))) {
            real = true;
            advance();
            advance();
            while (ch().isDigit())
                advance();
        }
        const QString text = m_text.mid(from, m_at - from);
        bool ok = false;
        if (real) {
            t.kind = TTok::Real;
            t.d = text.toDouble(&ok);
        } else {
            t.kind = TTok::Int;
            t.i = text.toLongLong(&ok);
            if (!ok) { // too big for Int64: a real, as Delphi reads it
                t.kind = TTok::Real;
                t.d = text.toDouble(&ok);
            }
        }
        return true;
    }

    // A string token concatenates quoted parts and #codes, so 'It''s'#65 yields It's followed by
    // code 65. A quoted part cannot cross a newline. The token is still emitted after an error.
    bool string(TToken &t)
    {
        t.kind = TTok::Str;
        for (;;) {
            if (ch() == QLatin1Char('\'')) {
                advance();
                for (;;) {
                    if (m_at >= m_text.size() || ch() == QLatin1Char('\n')) {
                        error(t.pos, QStringLiteral("Unterminated string"));
                        return true;
                    }
                    if (ch() == QLatin1Char('\'')) {
                        if (ch(1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            advance();
                            advance();
                            continue;
                        }
                        advance();
                        break;
                    }
                    t.text += ch();
                    advance();
                }
            } else if (ch() == QLatin1Char('#')) {
                advance();
                const qsizetype from = m_at;
                const bool hex = ch() == QLatin1Char('$');
                if (hex)
                    advance();
                while (hex ? isHex(ch()) : ch().isDigit())
                    advance();
                bool ok = false;
                // "#65" and "#$41" both give code 65. A bare "#" has no digits, so the conversion
                // fails and is reported. An out-of-range code is also reported, but the character
                // is still appended from the value's low 16 bits.
                const uint code = m_text.mid(from + (hex ? 1 : 0), m_at - from - (hex ? 1 : 0))
                                      .toUInt(&ok, hex ? 16 : 10);
                if (!ok || code > 0xFFFF)
                    error(t.pos, QStringLiteral("Invalid character code"));
                t.text += QChar(char16_t(code));
            } else {
                return true;
            }
        }
    }

    QString m_text;
    qsizetype m_at = 0;
    qsizetype m_lineStart = 0;
    int m_row = 1;
    // This refers to the caller's vector; Tokenize uses the lexer only as a temporary, so the
    // reference never outlives the call.
    std::vector<TLexError> &m_errors;
    int m_file;
};

} // namespace

// Errors are appended to, never cleared from, the vector the caller passes in.
std::vector<TToken> Tokenize(const QStringList &lines, int file, std::vector<TLexError> &errors)
{
    return TLexer(lines, file, errors).Run();
}

} // namespace kscript
