#pragma once
// Cuts script text into tokens. Keywords and identifiers ignore case; the
// three comment forms are skipped, "{$...}" comes out as a directive token
// for the preprocessor.

#include <QString>
#include <QStringList>

#include <vector>

namespace kscript {

enum class TTok {
    End,
    Ident,
    Keyword,
    Int,
    Real,
    Str,
    Directive,
    Symbol,
};

struct TPos {
    int row = 0, col = 0;
    int file = 0; // index into the compile's file names, 0 the main text
};

struct TToken {
    TTok kind = TTok::End;
    QString text;  // identifiers as written, keywords and symbols in lower case,
                   // string values without quotes, directive bodies
    int64_t i = 0; // integer literals
    double d = 0;  // real literals
    TPos pos;
    bool Is(const char *s) const
    {
        return (kind == TTok::Keyword || kind == TTok::Symbol) && text == QLatin1String(s);
    }
};

struct TLexError {
    TPos pos;
    QString text;
};

// Tokens of the lines, ending with an End token. Faults (an unterminated
// string or comment, a stray character) land in errors.
std::vector<TToken> Tokenize(const QStringList &lines, int file, std::vector<TLexError> &errors);

bool IsKeyword(const QString &lowerWord);

} // namespace kscript
