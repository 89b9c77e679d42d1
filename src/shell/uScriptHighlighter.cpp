/*
 * Colours one line of the script editor at a time by scanning it from left to right for line
 * comments, brace and paren-star comments, quoted strings, numbers and words. A comment still open
 * at the end of a line is stored as the block state. The next call reads it back through
 * previousBlockState and finishes that comment before scanning anything else.
 */
#include "uScriptHighlighter.h"

#include "script/uScriptLexer.h"

#include <QTextCharFormat>

namespace {

// Block states: inside a comment that goes on at the next line.
enum { kPlain = 0, kBraceComment = 1, kParenComment = 2 };

QTextCharFormat makeFormat(const QColor &color, bool bold, bool italic)
{
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    return format;
}

} // namespace

TScriptHighlighter::TScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

bool TScriptHighlighter::IsReservedWord(const QString &word)
{
    return kscript::IsKeyword(word.toLower());
}

void TScriptHighlighter::highlightBlock(const QString &text)
{
    static const QTextCharFormat reserved = makeFormat(QColor(0, 0, 128), true, false);
    static const QTextCharFormat comment = makeFormat(QColor(0, 128, 128), false, true);
    static const QTextCharFormat string = makeFormat(QColor(0, 0, 255), false, false);
    static const QTextCharFormat number = makeFormat(QColor(128, 0, 0), false, false);

    const qsizetype n = text.size();
    qsizetype i = 0;
    // Ends a comment that started on an earlier line; the index after it.
    const auto closeComment = [&](int state, qsizetype from) {
        const QString end = state == kBraceComment ? QStringLiteral("}") : QStringLiteral("*)");
        const qsizetype at = text.indexOf(end, from);
        // With no closing mark the rest of the line is comment and the state stays open; otherwise
        // the run includes the mark, e.g. "{ a } b" from 0 ends at 5.
        const qsizetype stop = at < 0 ? n : at + end.size();
        setFormat(int(from), int(stop - from), comment);
        setCurrentBlockState(at < 0 ? state : kPlain);
        return stop;
    };
    // Set first, so that a line which does not end inside a comment reports kPlain.
    setCurrentBlockState(kPlain);
    if (previousBlockState() == kBraceComment || previousBlockState() == kParenComment)
        i = closeComment(previousBlockState(), 0);
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            setFormat(int(i), int(n - i), comment);
            return;
        }
        if (c == u'{' || (c == u'(' && i + 1 < n && text.at(i + 1) == u'*')) {
            const int state = c == u'{' ? kBraceComment : kParenComment;
            i = closeComment(state, i);
            continue;
        }
        qsizetype j = i + 1;
        // An unclosed quote colours to the end of the line; a doubled quote as in 'it''s' ends one
        // run and starts the next at once, so the whole literal is coloured.
        if (c == u'\'') {
            while (j < n && text.at(j) != u'\'')
                ++j;
            setFormat(int(i), int(std::min(j + 1, n) - i), string);
            i = j + 1;
            continue;
        }
        // A digit or '$' starts a run of letters, digits and dots, so 3.14 and $FF each form one
        // number.
        if (c.isDigit() || c == u'$') {
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'.'))
                ++j;
            setFormat(int(i), int(j - i), number);
        } else if (c.isLetter() || c == u'_') {
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
                ++j;
            // Looked up in lowercase, so case never changes whether a word is reserved; other
            // identifiers keep the default format.
            if (IsReservedWord(text.mid(i, j - i)))
                setFormat(int(i), int(j - i), reserved);
        }
        i = j;
    }
}
