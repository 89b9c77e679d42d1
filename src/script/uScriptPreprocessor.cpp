/*
 * Filters a token stream through conditional-compilation and include directives before parsing.
 * Preprocess either drops every directive or hands the tokens to a TPreprocessor, whose Run
 * appends each kept token to the shared out vector while a stack of branches tracks {$IFDEF}
 * nesting. An include reads the named file, records it in the source set, tokenizes it and calls
 * Run recursively one level deeper, so its tokens land in out at the point of the directive. The
 * set of defined names lives in the preprocessor object, so a {$DEFINE} inside an included file
 * stays in force for the rest of the including text.
 */
#include "uScriptPreprocessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kscript {

namespace {

constexpr int kMaxIncludeDepth = 16;

class TPreprocessor
{
public:
    TPreprocessor(TSourceSet &sources, std::vector<TDiag> &diags)
        : m_sources(sources), m_diags(diags)
    {
    }

    void Run(std::vector<TToken> tokens, int depth)
    {
        // outer is kept so that {$ELSE} can never switch on a branch whose enclosing branch is
        // off.
        struct TBranch {
            bool active; // this branch's tokens are kept
            bool outer;  // the enclosing branch is active
            TPos pos;
            bool seenElse = false;
        };
        std::vector<TBranch> branches;
        auto active = [&]() { return branches.empty() || branches.back().active; };
        for (auto &t : tokens) {
            // Every tokenized file ends with its own End token; stopping here keeps an included
            // file's End out of the stream, and Preprocess appends the single final End.
            if (t.kind == TTok::End)
                break;
            if (t.kind != TTok::Directive) {
                if (active())
                    out.push_back(std::move(t));
                continue;
            }
            const QString body = t.text;
            const qsizetype space = body.indexOf(QRegularExpression(QStringLiteral("\\s")));
            // Keyword and name are upper-cased, so {$ifdef debug} and {$IFDEF DEBUG} test the same
            // name; only the first word of the argument is the name.
            const QString word = (space < 0 ? body : body.left(space)).toUpper();
            const QString arg = space < 0 ? QString() : body.mid(space + 1).trimmed();
            const QString name = arg.section(QLatin1Char(' '), 0, 0).toUpper();
            if (word == QLatin1String("IFDEF") || word == QLatin1String("IFNDEF")) {
                const bool defined = m_defines.contains(name);
                const bool outer = active();
                // The new branch can only be active when the one around it is.
                branches.push_back(
                    {outer && (word == QLatin1String("IFDEF") ? defined : !defined), outer, t.pos});
            } else if (word == QLatin1String("ELSE")) {
                // An {$ELSE} without an open branch, or a second {$ELSE} in one branch, is
                // reported and otherwise ignored.
                if (branches.empty() || branches.back().seenElse) {
                    error(t.pos, QStringLiteral("Misplaced {$ELSE}"));
                    continue;
                }
                // With the outer branch on and a false {$IFDEF}, active flips from false to true;
                // with the outer branch off it stays false.
                branches.back().active = branches.back().outer && !branches.back().active;
                branches.back().seenElse = true;
            } else if (word == QLatin1String("ENDIF")) {
                if (branches.empty())
                    error(t.pos, QStringLiteral("Misplaced {$ENDIF}"));
                else
                    branches.pop_back();
            } else if (!active()) {
                continue;
            } else if (word == QLatin1String("DEFINE")) {
                m_defines.insert(name);
            } else if (word == QLatin1String("UNDEF")) {
                m_defines.remove(name);
            } else if (word == QLatin1String("I") || word == QLatin1String("INCLUDE")) {
                include(t.pos, arg, depth);
            }
            // Other switches ({$R+}, {$MODE}...) mean nothing here.
        }
        // Only the innermost unclosed branch is reported, at the position of its opening
        // directive.
        if (!branches.empty())
            error(branches.back().pos, QStringLiteral("Missing {$ENDIF}"));
    }

    std::vector<TToken> out;

private:
    void error(const TPos &pos, const QString &text)
    {
        m_diags.push_back({TDiag::Error, pos, text});
    }

    void include(const TPos &pos, QString name, int depth)
    {
        // A quoted name such as 'inc.pas' loses its quotes.
        if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) &&
            name.endsWith(QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty()) {
            error(pos, QStringLiteral("File name expected"));
            return;
        }
        // The main text runs at depth 0, so at most 16 levels of includes are read; this also ends
        // a file that includes itself.
        if (depth >= kMaxIncludeDepth) {
            error(pos, QStringLiteral("Include files nested too deep: '%1'").arg(name));
            return;
        }
        // pos.file indexes the source set, so the path is resolved against the directory of the
        // including file; an unnamed main text resolves against the current directory.
        const QString from = m_sources.files.value(pos.file);
        const QString dir = from.isEmpty() ? QDir::currentPath() : QFileInfo(from).absolutePath();
        const QString path = QFileInfo(name).isAbsolute() ? name : QDir(dir).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error(pos, QStringLiteral("File not found: '%1'").arg(name));
            return;
        }
        QString text = QString::fromUtf8(file.readAll());
        text.remove(QLatin1Char('\r'));
        // The new file's index is taken before it is appended, so its tokens carry the index of
        // their own path and their includes resolve relative to it.
        const int index = int(m_sources.files.size());
        m_sources.files << path;
        std::vector<TLexError> lexErrors;
        auto tokens = Tokenize(text.split(QLatin1Char('\n')), index, lexErrors);
        for (const auto &e : lexErrors)
            error(e.pos, e.text);
        Run(std::move(tokens), depth + 1);
    }

    TSourceSet &m_sources;
    std::vector<TDiag> &m_diags;
    QSet<QString> m_defines;
};

} // namespace

std::vector<TToken> Preprocess(std::vector<TToken> tokens, bool enabled, TSourceSet &sources,
                               std::vector<TDiag> &diags)
{
    // Switched off, directives vanish but the lexer's End token passes through like any other
    // token.
    if (!enabled) {
        std::vector<TToken> out;
        for (auto &t : tokens)
            if (t.kind != TTok::Directive)
                out.push_back(std::move(t));
        return out;
    }
    TPreprocessor p(sources, diags);
    // The final End token takes the position of the last input token.
    TPos endPos = tokens.empty() ? TPos{} : tokens.back().pos;
    p.Run(std::move(tokens), 0);
    TToken end;
    end.pos = endPos;
    p.out.push_back(end);
    return p.out;
}

} // namespace kscript
