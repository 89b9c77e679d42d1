#pragma once
// Builds the syntax tree from tokens. After a fault the parser reports it and
// skips to the next statement or declaration, so that one compile reports
// several faults.

#include "uScriptAst.h"

namespace kscript {

struct TDiag {
    enum Kind { Error, Warning, Hint } kind = Error;
    TPos pos;
    QString text;
};

class TParser
{
public:
    TParser(std::vector<TToken> tokens, std::vector<TDiag> &diags);

    std::unique_ptr<TProgram> ParseProgram();
    // "procedure X(a: T);" or "function X: T;": the heading alone.
    std::unique_ptr<TRoutineDecl> ParseHeadingOnly();
    // A type text, optionally ended by ';'.
    TNodePtr ParseTypeOnly();
    bool AtEnd() const;

private:
    struct TFault {
    };

    const TToken &tok(int ahead = 0) const;
    void next();
    bool is(const char *s) const { return tok().Is(s); }
    bool accept(const char *s);
    void expect(const char *s);
    QString expectIdent();
    [[noreturn]] void fail(const QString &text);
    [[noreturn]] void failAt(const TPos &pos, const QString &text);
    void skipTo(std::initializer_list<const char *> stops);

    void parseDecls(TDecls &decls, bool topLevel);
    void parseConstSection(TDecls &decls);
    void parseTypeSection(TDecls &decls);
    void parseVarSection(TDecls &decls);
    std::unique_ptr<TRoutineDecl> parseHeading();
    std::unique_ptr<TRoutineDecl> parseRoutine();
    TNodePtr parseType();

    TNodePtr parseCompound();
    void parseStatementList(TNode &block, std::initializer_list<const char *> ends);
    TNodePtr parseStatement();
    TNodePtr parseStatementGuarded(std::initializer_list<const char *> ends);
    TNodePtr parseIf();
    TNodePtr parseCase();
    TNodePtr parseFor();
    TNodePtr parseWhile();
    TNodePtr parseRepeat();
    TNodePtr parseWith();
    TNodePtr parseTry();

    TNodePtr parseExpr();
    TNodePtr parseSimple();
    TNodePtr parseTerm();
    TNodePtr parseFactor();
    TNodePtr parseDesignator(TNodePtr base);
    TNodePtr parseSetCtor();

    std::vector<TToken> m_tokens;
    size_t m_at = 0;
    std::vector<TDiag> &m_diags;
    int m_depth = 0;
};

} // namespace kscript
