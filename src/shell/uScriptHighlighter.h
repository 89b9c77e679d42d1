#pragma once
// Highlighting of the script language: reserved words (the engine's own
// list) in bold navy, comments in italic teal ("//", "{ }" and "(* *)", also
// across lines), strings in blue and numbers in maroon.

#include <QSyntaxHighlighter>

class TScriptHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit TScriptHighlighter(QTextDocument *document);

    static bool IsReservedWord(const QString &word);

protected:
    void highlightBlock(const QString &text) override;
};
