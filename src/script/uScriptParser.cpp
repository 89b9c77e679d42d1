/*
 * A recursive-descent parser that builds a TNode tree from the lexer's tokens. Each error is
 * pushed into the shared diagnostics vector and then thrown as TFault. Recovery points in the
 * program header, each declaration and each statement catch the fault, skip to a synchronising
 * token and continue, so one pass can report several errors and ParseProgram still returns a
 * program. A depth counter shared by the recursive methods caps nesting at kMaxNesting. Token
 * access clamps to the final End token, so lookahead and next() never run off the vector.
 * Expressions follow the Pascal precedence levels: relations in parseExpr, additive operators in
 * parseSimple, multiplicative ones in parseTerm, then factors and designators.
 */
#include "uScriptParser.h"

namespace kscript {

namespace {
// Deeper nesting than this is a compile error, so that no text can exhaust the
// native stack of the later passes.
constexpr int kMaxNesting = 200;

// Because the decrement happens in the destructor, the depth is restored even when a TFault
// unwinds through the frame.
struct TDepth {
    int &depth;
    explicit TDepth(int &d) : depth(d) { ++depth; }
    ~TDepth() { --depth; }
};

TNodePtr node(TNodeKind k, const TPos &p)
{
    return std::make_unique<TNode>(k, p);
}
} // namespace

// This guarantees that the vector is non-empty and ends in End, which the clamping in tok() and
// next() depends on.
TParser::TParser(std::vector<TToken> tokens, std::vector<TDiag> &diags)
    : m_tokens(std::move(tokens)), m_diags(diags)
{
    if (m_tokens.empty() || m_tokens.back().kind != TTok::End)
        m_tokens.push_back(TToken{});
}

// Reads past the end return the last token, so for example tok(5) near the end yields End every
// time.
const TToken &TParser::tok(int ahead) const
{
    const size_t k = std::min(m_at + size_t(ahead), m_tokens.size() - 1);
    return m_tokens[k];
}

// Never moves past the final End, so any loop that calls next() until AtEnd() terminates.
void TParser::next()
{
    if (m_at + 1 < m_tokens.size())
        ++m_at;
}

bool TParser::AtEnd() const
{
    return tok().kind == TTok::End;
}

bool TParser::accept(const char *s)
{
    if (!is(s))
        return false;
    next();
    return true;
}

void TParser::expect(const char *s)
{
    if (!accept(s))
        fail(QStringLiteral("'%1' expected").arg(QLatin1String(s)));
}

// Keywords have kind Keyword, so a reserved word is rejected here even where a name is expected.
QString TParser::expectIdent()
{
    if (tok().kind != TTok::Ident)
        fail(QStringLiteral("Identifier expected"));
    QString name = tok().text;
    next();
    return name;
}

void TParser::fail(const QString &text)
{
    failAt(tok().pos, text);
}

// This never returns normally; parseStatement and parseFactor rely on that, since they end with
// fail() and have no return statement.
void TParser::failAt(const TPos &pos, const QString &text)
{
    m_diags.push_back({TDiag::Error, pos, text});
    throw TFault{};
}

// Does not consume the stop token, and does not move at all if the current token is already a
// stop, so callers decide whether to accept it.
void TParser::skipTo(std::initializer_list<const char *> stops)
{
    while (!AtEnd()) {
        for (const char *s : stops)
            if (is(s))
                return;
        next();
    }
}

// Program ----------------------------------------------------------------

std::unique_ptr<TProgram> TParser::ParseProgram()
{
    auto prog = std::make_unique<TProgram>();
    try {
        // The program header is optional; its name is checked but not kept.
        if (accept("program")) {
            expectIdent();
            expect(";");
        }
        if (accept("uses")) { // units are the host's business: names are skipped
            do {
                expectIdent();
            } while (accept(","));
            expect(";");
        }
    } catch (const TFault &) {
        // Header recovery resumes where declarations or the body could start, and a ';' found
        // there is eaten.
        skipTo({";", "begin", "var", "const", "type", "procedure", "function"});
        accept(";");
    }
    parseDecls(prog->decls, true);
    try {
        if (!is("begin"))
            fail(QStringLiteral("'begin' expected"));
        prog->body = parseCompound();
        // This is the position of the token after the body's closing 'end', which is where the '.'
        // should be.
        prog->endPos = tok().pos;
        if (!is("."))
            fail(QStringLiteral("'.' expected"));
    } catch (const TFault &) {
        // A body parsed before a missing '.' is kept; otherwise an empty block is stored, so body
        // is never null on return.
        if (!prog->body)
            prog->body = node(TNodeKind::Block, tok().pos);
    }
    return prog;
}

// Each section consumes entries only while the current token is an identifier, so any keyword ends
// the section and brings control back to this dispatch loop.
void TParser::parseDecls(TDecls &decls, bool topLevel)
{
    for (;;) {
        try {
            if (accept("const"))
                parseConstSection(decls);
            else if (accept("type"))
                parseTypeSection(decls);
            else if (accept("var"))
                parseVarSection(decls);
            else if (is("procedure") || is("function")) {
                TDecl d{TDecl::Routine, {}, {}, {}, parseRoutine()};
                decls.items.push_back(std::move(d));
            } else if (is("begin") || AtEnd()) {
                return;
            } else {
                fail(QStringLiteral("'begin' expected"));
            }
        } catch (const TFault &) {
            // After a fault the loop resumes at the next section keyword or at 'begin' (which then
            // returns). It gives up only at End with no ';' to eat.
            skipTo({";", "begin", "var", "const", "type", "procedure", "function"});
            if (!accept(";") && AtEnd())
                return;
        }
        (void)topLevel;
    }
}

// A typed constant such as "X: Integer = 5" stores its type; the value is kept as an unevaluated
// expression.
void TParser::parseConstSection(TDecls &decls)
{
    while (tok().kind == TTok::Ident) {
        auto c = std::make_unique<TConstDecl>();
        c->pos = tok().pos;
        c->name = expectIdent();
        if (accept(":"))
            c->type = parseType();
        expect("=");
        c->value = parseExpr();
        expect(";");
        decls.items.push_back(TDecl{TDecl::Const, std::move(c), {}, {}, {}});
    }
}

void TParser::parseTypeSection(TDecls &decls)
{
    while (tok().kind == TTok::Ident) {
        auto t = std::make_unique<TTypeDecl>();
        t->pos = tok().pos;
        t->name = expectIdent();
        expect("=");
        t->type = parseType();
        expect(";");
        decls.items.push_back(TDecl{TDecl::Type, {}, std::move(t), {}, {}});
    }
}

// "a, b: Integer = 0" makes one TVarDecl whose names and positions run in parallel, with a single
// type and initialiser for all of them.
void TParser::parseVarSection(TDecls &decls)
{
    while (tok().kind == TTok::Ident) {
        auto v = std::make_unique<TVarDecl>();
        do {
            v->positions.push_back(tok().pos);
            v->names << expectIdent();
        } while (accept(","));
        expect(":");
        v->type = parseType();
        if (accept("="))
            v->init = parseExpr();
        expect(";");
        decls.items.push_back(TDecl{TDecl::Var, {}, {}, std::move(v), {}});
    }
}

// The caller must be on 'procedure' or 'function', which next() skips without checking. Each
// ';'-separated parameter group becomes one TParamDecl, so "const a, b: Integer; var c: Real"
// yields two. A type is required per group, and a default is allowed only after it.
std::unique_ptr<TRoutineDecl> TParser::parseHeading()
{
    auto r = std::make_unique<TRoutineDecl>();
    r->isFunction = is("function");
    next();
    r->pos = tok().pos;
    r->name = expectIdent();
    if (accept("(")) {
        if (!is(")")) {
            do {
                TParamDecl p;
                if (accept("var"))
                    p.mode = TParamMode::Var;
                else if (accept("const"))
                    p.mode = TParamMode::Const;
                else if (accept("out"))
                    p.mode = TParamMode::Out;
                do {
                    p.positions.push_back(tok().pos);
                    p.names << expectIdent();
                } while (accept(","));
                if (accept(":")) {
                    p.type = parseType();
                    if (accept("="))
                        p.defaultValue = parseExpr();
                } else {
                    fail(QStringLiteral("':' expected"));
                }
                r->params.push_back(std::move(p));
            } while (accept(";"));
        }
        expect(")");
    }
    if (r->isFunction) {
        expect(":");
        r->resultType = parseType();
    }
    return r;
}

// On any error this returns null, while the diagnostics stay in the shared vector. The trailing
// ';' is optional, but nothing may follow it.
std::unique_ptr<TRoutineDecl> TParser::ParseHeadingOnly()
{
    try {
        if (!is("procedure") && !is("function"))
            fail(QStringLiteral("'procedure' expected"));
        auto r = parseHeading();
        accept(";");
        if (!AtEnd())
            fail(QStringLiteral("';' expected"));
        return r;
    } catch (const TFault &) {
        return nullptr;
    }
}

// Like ParseHeadingOnly, but for a lone type: it returns null on error, and only an optional ';'
// may follow the type.
TNodePtr TParser::ParseTypeOnly()
{
    try {
        TNodePtr t = parseType();
        accept(";");
        if (!AtEnd())
            fail(QStringLiteral("';' expected"));
        return t;
    } catch (const TFault &) {
        return nullptr;
    }
}

std::unique_ptr<TRoutineDecl> TParser::parseRoutine()
{
    auto r = parseHeading();
    expect(";");
    // 'forward' marks a heading-only declaration. 'overload', 'register' and 'stdcall' are
    // consumed without recording anything.
    for (;;) { // directives
        if (tok().kind == TTok::Ident &&
            tok().text.compare(QLatin1String("forward"), Qt::CaseInsensitive) == 0) {
            r->isForward = true;
            next();
            expect(";");
        } else if (tok().kind == TTok::Ident &&
                   (tok().text.compare(QLatin1String("overload"), Qt::CaseInsensitive) == 0 ||
                    tok().text.compare(QLatin1String("register"), Qt::CaseInsensitive) == 0 ||
                    tok().text.compare(QLatin1String("stdcall"), Qt::CaseInsensitive) == 0)) {
            next();
            expect(";");
        } else {
            break;
        }
    }
    // A forward routine returns with decls and body left null.
    if (r->isForward)
        return r;
    r->decls = std::make_unique<TDecls>();
    {
        // Nested declarations count toward the depth, so deeply nested local routines also hit the
        // limit.
        TDepth depth(m_depth);
        if (m_depth > kMaxNesting)
            fail(QStringLiteral("Nesting too deep"));
        parseDecls(*r->decls, false);
    }
    if (!is("begin"))
        fail(QStringLiteral("'begin' expected"));
    r->body = parseCompound();
    expect(";");
    return r;
}

TNodePtr TParser::parseType()
{
    TDepth depth(m_depth);
    if (m_depth > kMaxNesting)
        fail(QStringLiteral("Nesting too deep"));
    const TPos p = tok().pos;
    // A leading 'packed' is accepted and ignored.
    accept("packed");
    if (accept("(")) {
        auto t = node(TNodeKind::TypeEnum, p);
        do {
            t->names << expectIdent();
        } while (accept(","));
        expect(")");
        return t;
    }
    if (accept("set")) {
        expect("of");
        auto t = node(TNodeKind::TypeSet, p);
        t->a.push_back(parseType());
        return t;
    }
    // Index types, if any, come first in a and the element type is always the last child; "array
    // of T" has the element alone.
    if (accept("array")) {
        auto t = node(TNodeKind::TypeArray, p);
        if (accept("[")) {
            do {
                t->a.push_back(parseType());
            } while (accept(","));
            expect("]");
        }
        expect("of");
        if (accept("const")) { // "array of const": the open array of Format
            auto c = node(TNodeKind::TypeName, p);
            c->text = QStringLiteral("__const");
            t->a.push_back(std::move(c));
        } else {
            t->a.push_back(parseType());
        }
        return t;
    }
    if (accept("record")) {
        auto t = node(TNodeKind::TypeRecord, p);
        while (tok().kind == TTok::Ident) {
            auto g = node(TNodeKind::FieldGroup, tok().pos);
            do {
                g->names << expectIdent();
            } while (accept(","));
            expect(":");
            g->a.push_back(parseType());
            t->a.push_back(std::move(g));
            // The ';' after the last field group is optional, because a missing ';' simply leads
            // to the 'end' check.
            if (!accept(";"))
                break;
        }
        expect("end");
        return t;
    }
    // An identifier followed by ".." starts a subrange such as "Low..High", not a type name, so
    // the lookahead must come before taking the name.
    if (tok().kind == TTok::Ident && !tok(1).Is("..")) {
        auto t = node(TNodeKind::TypeName, p);
        t->text = expectIdent();
        return t;
    }
    // A subrange: constant expressions "lo..hi".
    auto t = node(TNodeKind::TypeRange, p);
    t->a.push_back(parseSimple());
    expect("..");
    t->a.push_back(parseSimple());
    return t;
}

// Statements ---------------------------------------------------------------

TNodePtr TParser::parseCompound()
{
    auto block = node(TNodeKind::Block, tok().pos);
    expect("begin");
    parseStatementList(*block, {"end"});
    expect("end");
    return block;
}

// Statements are separated by ';'. On reaching one of the ends the method returns without
// consuming it, leaving the caller to expect it. At End it throws, naming the first end word, for
// example "'end' expected".
void TParser::parseStatementList(TNode &block, std::initializer_list<const char *> ends)
{
    for (;;) {
        block.a.push_back(parseStatementGuarded(ends));
        if (accept(";"))
            continue;
        for (const char *e : ends)
            if (is(e))
                return;
        if (AtEnd())
            fail(QStringLiteral("'%1' expected").arg(QLatin1String(*ends.begin())));
        // A missing ';' between two statements: report it and go on.
        m_diags.push_back({TDiag::Error, tok().pos, QStringLiteral("';' expected")});
        // A missing ';' is reported without throwing. If skipping made no progress and there is no
        // ';' to eat, the method either stops at an end word or steps over one token so the loop
        // cannot spin forever.
        const size_t before = m_at;
        skipTo({";", "end", "until", "except", "finally"});
        if (m_at == before && !accept(";")) {
            bool atEnd = false;
            for (const char *e : ends)
                atEnd = atEnd || is(e);
            if (atEnd)
                return;
            next();
        }
    }
}

// The failed statement leaves an Empty node at the error position in the list. An 'else' found
// while skipping is treated as part of the broken statement and stepped over, unless 'else' is one
// of the ends.
TNodePtr TParser::parseStatementGuarded(std::initializer_list<const char *> ends)
{
    try {
        return parseStatement();
    } catch (const TFault &) {
        const TPos p = tok().pos;
        for (;;) {
            skipTo({";", "end", "until", "except", "finally", "else"});
            bool stop = !is("else");
            for (const char *e : ends)
                stop = stop || is(e);
            if (stop || AtEnd())
                break;
            next();
        }
        return node(TNodeKind::Empty, p);
    }
}

TNodePtr TParser::parseStatement()
{
    TDepth depth(m_depth);
    if (m_depth > kMaxNesting)
        fail(QStringLiteral("Nesting too deep"));
    const TPos p = tok().pos;
    if (is("begin"))
        return parseCompound();
    if (is("if"))
        return parseIf();
    if (is("case"))
        return parseCase();
    if (is("for"))
        return parseFor();
    if (is("while"))
        return parseWhile();
    if (is("repeat"))
        return parseRepeat();
    if (is("with"))
        return parseWith();
    if (is("try"))
        return parseTry();
    // A bare 'raise' is recognised when a statement terminator follows directly; otherwise the
    // raised expression becomes its only child.
    if (accept("raise")) {
        auto r = node(TNodeKind::Raise, p);
        if (!is(";") && !is("end") && !is("else") && !is("until") && !is("except") &&
            !is("finally"))
            r->a.push_back(parseExpr());
        return r;
    }
    // An empty statement consumes nothing, leaving the terminator to the enclosing list.
    if (is(";") || is("end") || is("until") || is("else") || is("except") || is("finally"))
        return node(TNodeKind::Empty, p);
    if (tok().kind == TTok::Ident) {
        const QString lower = tok().text.toLower();
        // 'break' and 'continue' are statements only when not followed by '(' or ':=', so a
        // routine or variable with either name still parses as an ordinary identifier.
        if (lower == QLatin1String("break") || lower == QLatin1String("continue")) {
            if (!tok(1).Is("(") && !tok(1).Is(":=")) {
                next();
                return node(
                    lower == QLatin1String("break") ? TNodeKind::Break : TNodeKind::Continue, p);
            }
        }
        // The target is parsed as a factor with designators, so both "a.b[i] := x" and a bare call
        // "Foo(1)" start here.
        auto target = parseFactor();
        if (is(":=")) {
            const TPos ap = tok().pos;
            next();
            auto s = node(TNodeKind::Assign, ap);
            s->a.push_back(std::move(target));
            s->a.push_back(parseExpr());
            return s;
        }
        if (is("=")) // "x = 1" where "x := 1" was meant
            fail(QStringLiteral("':=' expected"));
        auto s = node(TNodeKind::ExprStmt, p);
        s->a.push_back(std::move(target));
        return s;
    }
    if (is("inherited"))
        fail(QStringLiteral("'inherited' is not supported"));
    // fail() throws, so control never leaves the end of this method.
    fail(QStringLiteral("Statement expected"));
}

// An If node always has three children: condition, then-branch (Empty for "if c then else ..."),
// and else-branch or nullptr.
TNodePtr TParser::parseIf()
{
    auto s = node(TNodeKind::If, tok().pos);
    expect("if");
    s->a.push_back(parseExpr());
    expect("then");
    s->a.push_back(is("else") ? node(TNodeKind::Empty, tok().pos) : parseStatement());
    if (accept("else"))
        s->a.push_back(parseStatement());
    else
        s->a.push_back(nullptr);
    return s;
}

// a[0] is the selector, followed by one CaseArm per arm, each holding its labels and then its
// statement last. "1, 3..5:" gives two labels: IntLit 1 and Range(3, 5). The ';' before 'else' is
// optional, and the else part is a statement list up to 'end'.
TNodePtr TParser::parseCase()
{
    auto s = node(TNodeKind::Case, tok().pos);
    expect("case");
    s->a.push_back(parseExpr());
    expect("of");
    while (!is("else") && !is("end") && !AtEnd()) {
        auto arm = node(TNodeKind::CaseArm, tok().pos);
        do {
            auto lo = parseExpr();
            if (is("..")) {
                auto r = node(TNodeKind::Range, tok().pos);
                next();
                r->a.push_back(std::move(lo));
                r->a.push_back(parseExpr());
                arm->a.push_back(std::move(r));
            } else {
                arm->a.push_back(std::move(lo));
            }
        } while (accept(","));
        expect(":");
        arm->a.push_back(parseStatement());
        s->a.push_back(std::move(arm));
        if (!accept(";"))
            break;
    }
    if (accept("else")) {
        auto block = node(TNodeKind::Block, tok().pos);
        parseStatementList(*block, {"end"});
        s->elseBody = std::move(block);
    }
    expect("end");
    return s;
}

// Children are the loop variable (a plain Name), the start, the stop and the body; flag is true
// for 'downto'.
TNodePtr TParser::parseFor()
{
    auto s = node(TNodeKind::For, tok().pos);
    expect("for");
    auto v = node(TNodeKind::Name, tok().pos);
    v->text = expectIdent();
    s->a.push_back(std::move(v));
    expect(":=");
    s->a.push_back(parseExpr());
    if (accept("downto"))
        s->flag = true;
    else
        expect("to");
    s->a.push_back(parseExpr());
    expect("do");
    s->a.push_back(parseStatement());
    return s;
}

TNodePtr TParser::parseWhile()
{
    auto s = node(TNodeKind::While, tok().pos);
    expect("while");
    s->a.push_back(parseExpr());
    expect("do");
    s->a.push_back(parseStatement());
    return s;
}

// The body statements go straight into the Repeat node and the condition is appended after them,
// so the last child is always the condition.
TNodePtr TParser::parseRepeat()
{
    auto s = node(TNodeKind::Repeat, tok().pos);
    expect("repeat");
    parseStatementList(*s, {"until"});
    expect("until");
    s->a.push_back(parseExpr());
    return s;
}

// One or more subject expressions come first and the body statement is last.
TNodePtr TParser::parseWith()
{
    auto s = node(TNodeKind::With, tok().pos);
    expect("with");
    do {
        s->a.push_back(parseExpr());
    } while (accept(","));
    expect("do");
    s->a.push_back(parseStatement());
    return s;
}

// For finally, a holds the body and then the finally block. For except, a[0] is the body followed
// by OnArm nodes: "on E: Exception do" sets text to E and typeName to Exception, while "on
// Exception do" sets only typeName. Without any 'on', the whole handler becomes elseBody.
TNodePtr TParser::parseTry()
{
    const TPos p = tok().pos;
    expect("try");
    auto body = node(TNodeKind::Block, tok().pos);
    parseStatementList(*body, {"except", "finally"});
    if (accept("finally")) {
        auto s = node(TNodeKind::TryFinally, p);
        auto fin = node(TNodeKind::Block, tok().pos);
        parseStatementList(*fin, {"end"});
        expect("end");
        s->a.push_back(std::move(body));
        s->a.push_back(std::move(fin));
        return s;
    }
    expect("except");
    auto s = node(TNodeKind::TryExcept, p);
    s->a.push_back(std::move(body));
    if (tok().kind == TTok::Ident &&
        tok().text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
        while (tok().kind == TTok::Ident &&
               tok().text.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0) {
            auto arm = node(TNodeKind::OnArm, tok().pos);
            next();
            QString first = expectIdent();
            if (accept(":")) {
                arm->text = first;
                arm->typeName = expectIdent();
            } else {
                arm->typeName = first;
            }
            expect("do");
            arm->a.push_back(parseStatement());
            s->a.push_back(std::move(arm));
            if (!accept(";"))
                break;
        }
        if (accept("else")) {
            auto block = node(TNodeKind::Block, tok().pos);
            parseStatementList(*block, {"end"});
            s->elseBody = std::move(block);
        }
    } else {
        auto block = node(TNodeKind::Block, tok().pos);
        parseStatementList(*block, {"end"});
        s->elseBody = std::move(block);
    }
    expect("end");
    return s;
}

// Expressions --------------------------------------------------------------

TNodePtr TParser::parseExpr()
{
    TDepth depth(m_depth);
    if (m_depth > kMaxNesting)
        fail(QStringLiteral("Nesting too deep"));
    auto left = parseSimple();
    // Relations loop left-associatively over simple expressions, so "a + b < c" groups as (a + b)
    // < c and "a = b = c" as (a = b) = c.
    while (is("=") || is("<>") || is("<") || is(">") || is("<=") || is(">=") || is("in")) {
        auto b = node(TNodeKind::Binary, tok().pos);
        b->op = tok().text;
        next();
        b->a.push_back(std::move(left));
        b->a.push_back(parseSimple());
        left = std::move(b);
    }
    return left;
}

TNodePtr TParser::parseSimple()
{
    // A sign binds to its factor: "-1 shr 28" shifts -1.
    TNodePtr left = parseTerm();
    while (is("+") || is("-") || is("or") || is("xor")) {
        auto b = node(TNodeKind::Binary, tok().pos);
        b->op = tok().text;
        next();
        b->a.push_back(std::move(left));
        b->a.push_back(parseTerm());
        left = std::move(b);
    }
    return left;
}

TNodePtr TParser::parseTerm()
{
    auto left = parseFactor();
    // Operands are factors, and a unary sign is parsed inside parseFactor, so "-a * b" becomes
    // (-a) * b.
    while (is("*") || is("/") || is("div") || is("mod") || is("and") || is("shl") || is("shr")) {
        auto b = node(TNodeKind::Binary, tok().pos);
        b->op = tok().text;
        next();
        b->a.push_back(std::move(left));
        b->a.push_back(parseFactor());
        left = std::move(b);
    }
    return left;
}

// Number literals take no designators, but strings, names and parenthesised expressions do, so
// 'abc'[1] and (x).y parse. A unary operand is a single factor, so "not a = b" is (not a) = b.
TNodePtr TParser::parseFactor()
{
    TDepth depth(m_depth);
    if (m_depth > kMaxNesting)
        fail(QStringLiteral("Nesting too deep"));
    // t refers into m_tokens, which next() never resizes, so the reference remains valid after
    // next().
    const TToken &t = tok();
    const TPos p = t.pos;
    switch (t.kind) {
    case TTok::Int: {
        auto n = node(TNodeKind::IntLit, p);
        n->i = t.i;
        next();
        return n;
    }
    case TTok::Real: {
        auto n = node(TNodeKind::RealLit, p);
        n->d = t.d;
        next();
        return n;
    }
    case TTok::Str: {
        auto n = node(TNodeKind::StrLit, p);
        n->text = t.text;
        next();
        return parseDesignator(std::move(n));
    }
    case TTok::Ident: {
        auto n = node(TNodeKind::Name, p);
        n->text = t.text;
        next();
        return parseDesignator(std::move(n));
    }
    default:
        break;
    }
    if (accept("(")) {
        auto e = parseExpr();
        expect(")");
        return parseDesignator(std::move(e));
    }
    if (is("not") || is("-") || is("+") || is("@")) {
        auto u = node(TNodeKind::Unary, p);
        u->op = tok().text;
        next();
        u->a.push_back(parseFactor());
        return u;
    }
    if (accept("nil"))
        return node(TNodeKind::Nil, p);
    if (is("["))
        return parseSetCtor();
    fail(QStringLiteral("Expression expected"));
}

// "[]" gives an empty SetCtor; elements may be single values or ranges, as in "[1, 3..5]".
TNodePtr TParser::parseSetCtor()
{
    auto s = node(TNodeKind::SetCtor, tok().pos);
    expect("[");
    if (!is("]")) {
        do {
            auto lo = parseExpr();
            if (is("..")) {
                auto r = node(TNodeKind::Range, tok().pos);
                next();
                r->a.push_back(std::move(lo));
                r->a.push_back(parseExpr());
                s->a.push_back(std::move(r));
            } else {
                s->a.push_back(std::move(lo));
            }
        } while (accept(","));
    }
    expect("]");
    return s;
}

// Suffixes apply left to right, so "a.b[1](x)" becomes Call(Index(Field(a, b), 1), x). "m[i, j]"
// is a single Index whose children are the base and both indices. Each Call gets the base's
// position and has flag set; a '^' suffix is rejected.
TNodePtr TParser::parseDesignator(TNodePtr base)
{
    for (;;) {
        if (is(".")) {
            // A Field node is placed at the identifier after the dot, read by lookahead before the
            // dot is consumed.
            auto f = node(TNodeKind::Field, tok(1).pos);
            next();
            f->text = expectIdent();
            f->a.push_back(std::move(base));
            base = std::move(f);
        } else if (is("[")) {
            auto x = node(TNodeKind::Index, tok().pos);
            next();
            x->a.push_back(std::move(base));
            do {
                x->a.push_back(parseExpr());
            } while (accept(","));
            expect("]");
            base = std::move(x);
        } else if (is("(")) {
            auto c = node(TNodeKind::Call, base->pos);
            c->flag = true;
            next();
            c->a.push_back(std::move(base));
            if (!is(")")) {
                do {
                    c->a.push_back(parseExpr());
                } while (accept(","));
            }
            expect(")");
            base = std::move(c);
        } else if (is("^")) {
            fail(QStringLiteral("Pointers are not supported"));
        } else {
            return base;
        }
    }
}

} // namespace kscript
