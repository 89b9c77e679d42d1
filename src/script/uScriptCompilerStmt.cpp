// Statements: assignment, calls, the control structures and exceptions.
#include "uScriptCompiler.h"

namespace kscript {

namespace {
// The loops' handling of break, continue and exit after a body turn: true
// when the loop ends.
inline bool loopExit(TCtx &c)
{
    // Normal flow keeps the loop going. Continue is reset to Normal and also keeps it going, so
    // the next turn starts cleanly.
    if (c.flow == TFlow::Normal)
        return false;
    if (c.flow == TFlow::Continue) {
        c.flow = TFlow::Normal;
        return false;
    }
    // Break is consumed here so the statements after the loop run. Exit is left set so that every
    // enclosing block and loop also returns until the routine is left.
    if (c.flow == TFlow::Break)
        c.flow = TFlow::Normal;
    return true;
}

// Turns an expression into a statement that evaluates it and drops the result. The first function
// that is set wins, checked in the order exec, i, r, s, and v is the fallback.
TFnX discard(const TExpr &e)
{
    if (e.exec)
        return e.exec;
    if (e.i) {
        TFnI f = e.i;
        return [f](TCtx &c) { f(c); };
    }
    if (e.r) {
        TFnR f = e.r;
        return [f](TCtx &c) { f(c); };
    }
    if (e.s) {
        TFnS f = e.s;
        return [f](TCtx &c) { f(c); };
    }
    TFnV f = e.v;
    return [f](TCtx &c) { f(c); };
}

// Matches only Name nodes, ignoring case, so "EXIT" or "Exit" both match "exit".
bool isName(const TNode &n, const char *name)
{
    return n.kind == TNodeKind::Name &&
           n.text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
} // namespace

// Compiles each non-empty child in order. An empty block becomes a no-op and a single statement is
// returned unwrapped. Any other block becomes a lambda that stops at the first statement leaving a
// non-Normal flow, so break, continue and exit skip the rest.
TFnX TCompiler::block(const TNode &n)
{
    std::vector<TFnX> stmts;
    for (const auto &s : n.a) {
        if (s->kind == TNodeKind::Empty)
            continue;
        // The diagnostic count taken before compiling tells a statement that failed with its own
        // error apart from one that returned null silently.
        const size_t faults = diags.size();
        TFnX f = stmt(*s);
        if (f)
            stmts.push_back(std::move(f));
        else if (diags.size() == faults) // never a statement dropped in silence
            Error(s->pos, QStringLiteral("Statement expected"));
    }
    if (stmts.empty())
        return [](TCtx &) {};
    if (stmts.size() == 1)
        return stmts[0];
    return [stmts](TCtx &c) {
        for (const auto &s : stmts) {
            s(c);
            if (c.flow != TFlow::Normal)
                return;
        }
    };
}

// Exit with no argument only sets the flow. Exit with one argument first stores the converted
// value into register 0 of the current frame, the slot assignStmt also uses for the function
// result.
TFnX TCompiler::exitStmt(const std::vector<const TNode *> &args, const TPos &pos)
{
    if (args.empty())
        return [](TCtx &c) { c.flow = TFlow::Exit; };
    // One argument is legal only inside a routine that has a result type. More than one argument
    // is reported as too many, even inside a function.
    if (args.size() > 1 || !m_routine || !m_routine->result) {
        Error(pos, args.size() > 1 ? QStringLiteral("Too many actual parameters")
                                   : QStringLiteral("Exit with a value outside a function"));
        return nullptr;
    }
    TExpr e = Expr(*args[0]);
    if (!Convertible(e, m_routine->result, args[0]->pos))
        return nullptr;
    auto st = Store(m_routine->result, e);
    return [st](TCtx &c) {
        st(c, c.frame->regs[0]);
        c.flow = TFlow::Exit;
    };
}

// Dispatches on the node kind. Each case returns a closure run later against a TCtx, or null after
// reporting an error.
TFnX TCompiler::stmt(const TNode &n)
{
    switch (n.kind) {
    case TNodeKind::Empty:
        return [](TCtx &) {};
    case TNodeKind::Block:
        return block(n);
    case TNodeKind::Assign:
        return assignStmt(n);
    case TNodeKind::ExprStmt: {
        const TNode &e = *n.a[0];
        // The built-in exit is used only while no visible symbol is named exit. A user routine
        // called exit takes precedence and is compiled as an ordinary call below.
        if (isName(e, "exit") && !m_scope->Find(QStringLiteral("exit")))
            return exitStmt({}, e.pos);
        if (e.kind == TNodeKind::Call && isName(*e.a[0], "exit") &&
            !m_scope->Find(QStringLiteral("exit"))) {
            // Children after the first of a Call node are its actual parameters.
            std::vector<const TNode *> args;
            for (size_t k = 1; k < e.a.size(); ++k)
                args.push_back(e.a[k].get());
            return exitStmt(args, e.pos);
        }
        TExpr x = ExprOrType(e);
        if (!x.Ok())
            return nullptr;
        // Accepts as statements: calls, expressions that carry exec, names of routines, names not
        // found in scope, and field accesses.
        const bool isCall = e.kind == TNodeKind::Call || x.exec ||
                            (e.kind == TNodeKind::Name && m_scope->Find(e.text) &&
                             m_scope->Find(e.text)->kind == TSymbol::Routine) ||
                            (e.kind == TNodeKind::Name && !m_scope->Find(e.text)) ||
                            e.kind == TNodeKind::Field;
        // Type references and plain value expressions such as a + b are rejected, so a statement
        // always has an effect to run.
        if (!isCall || x.typeRef) {
            Error(n.pos, QStringLiteral("Statement expected"));
            return nullptr;
        }
        return discard(x);
    }
    case TNodeKind::If: {
        TExpr cond = Expr(*n.a[0]);
        // On a non-Boolean condition its type is cleared instead of returning at once, so both
        // branches are still compiled and report their own errors.
        if (cond.type && cond.type->kind != TKind::Boolean) {
            Error(n.a[0]->pos, QStringLiteral("Type mismatch: Boolean expected"));
            cond.type = nullptr;
        }
        TFnX then = stmt(*n.a[1]);
        TFnX other = n.a[2] ? stmt(*n.a[2]) : TFnX();
        if (!cond.type || !then)
            return nullptr;
        TFnI f = cond.i;
        // Two separate closures are built so the one-armed form carries no else test at run time.
        if (other)
            return [f, then, other](TCtx &c) {
                if (f(c))
                    then(c);
                else
                    other(c);
            };
        return [f, then](TCtx &c) {
            if (f(c))
                then(c);
        };
    }
    case TNodeKind::While: {
        TExpr cond = Expr(*n.a[0]);
        if (cond.type && cond.type->kind != TKind::Boolean) {
            Error(n.a[0]->pos, QStringLiteral("Type mismatch: Boolean expected"));
            cond.type = nullptr;
        }
        // The depth is raised only while the body compiles, so break and continue are accepted in
        // the body but not in the condition.
        ++m_loopDepth;
        TFnX body = stmt(*n.a[1]);
        --m_loopDepth;
        if (!cond.type || !body)
            return nullptr;
        TFnI f = cond.i;
        const TPos pos = n.pos;
        return [f, body, pos](TCtx &c) {
            // The condition is tested before each turn, and CheckStop runs once per turn before
            // the body.
            while (f(c)) {
                CheckStop(c, pos);
                body(c);
                if (loopExit(c))
                    return;
            }
        };
    }
    case TNodeKind::Repeat: {
        TNode bodyNode(TNodeKind::Block, n.pos);
        ++m_loopDepth;
        std::vector<TFnX> body;
        // The last child is the until condition, so k + 1 < size compiles only the body statements
        // before it.
        for (size_t k = 0; k + 1 < n.a.size(); ++k) {
            const size_t faults = diags.size();
            if (TFnX f = stmt(*n.a[k]))
                body.push_back(std::move(f));
            else if (diags.size() == faults)
                Error(n.a[k]->pos, QStringLiteral("Statement expected"));
        }
        // Depth is lowered before the condition compiles, since the until expression is outside
        // the loop body.
        --m_loopDepth;
        TExpr cond = Expr(*n.a.back());
        if (cond.type && cond.type->kind != TKind::Boolean) {
            Error(n.a.back()->pos, QStringLiteral("Type mismatch: Boolean expected"));
            return nullptr;
        }
        if (!cond.type)
            return nullptr;
        TFnI f = cond.i;
        const TPos pos = n.pos;
        return [f, body, pos](TCtx &c) {
            // The body runs at least once, and the loop repeats until the condition becomes true.
            do {
                CheckStop(c, pos);
                bool ended = false;
                for (const auto &s : body) {
                    s(c);
                    // A continue skips the remaining statements but still evaluates the until
                    // condition. A break or exit returns without evaluating it.
                    if (c.flow != TFlow::Normal) {
                        ended = loopExit(c);
                        break;
                    }
                }
                if (ended)
                    return;
            } while (!f(c));
        };
    }
    case TNodeKind::For:
        return forStmt(n);
    case TNodeKind::Case:
        return caseStmt(n);
    // Both are legal only while m_loopDepth is above zero. They only set the flow: the enclosing
    // block stops, and the loop's loopExit consumes the flag.
    case TNodeKind::Break:
    case TNodeKind::Continue:
        if (m_loopDepth == 0) {
            Error(n.pos, QStringLiteral("BREAK or CONTINUE outside of loop"));
            return nullptr;
        }
        if (n.kind == TNodeKind::Break)
            return [](TCtx &c) { c.flow = TFlow::Break; };
        return [](TCtx &c) { c.flow = TFlow::Continue; };
    case TNodeKind::With:
        return withStmt(n);
    case TNodeKind::TryExcept:
        return tryExceptStmt(n);
    // The finally block runs on both the normal and the exceptional path.
    case TNodeKind::TryFinally: {
        TFnX body = block(*n.a[0]);
        TFnX fin = block(*n.a[1]);
        return [body, fin](TCtx &c) {
            try {
                body(c);
            } catch (...) {
                // When the body throws, the finally block runs with Normal flow so its own blocks
                // are not cut short. The saved flow is then restored and the same exception
                // rethrown.
                const TFlow saved = c.flow;
                c.flow = TFlow::Normal;
                fin(c);
                c.flow = saved;
                throw;
            }
            // On the normal path, a break, continue or exit set inside the finally block overrides
            // the body's flow. For example, body Exit then finally Normal leaves Exit, while body
            // Exit then finally Break leaves Break.
            const TFlow saved = c.flow;
            c.flow = TFlow::Normal;
            fin(c);
            if (c.flow == TFlow::Normal)
                c.flow = saved;
        };
    }
    case TNodeKind::Raise: {
        const TPos pos = n.pos;
        if (n.a.empty()) {
            // A bare raise is allowed only while compiling an except handler. At run time it
            // rethrows a copy of c.handling, which tryExceptStmt points at the error being
            // handled.
            if (m_exceptDepth == 0) {
                Error(pos, QStringLiteral("'raise' without an exception outside an except block"));
                return nullptr;
            }
            return [](TCtx &c) { throw TRunError(*c.handling); };
        }
        TExpr e = Expr(*n.a[0]);
        if (!e.type)
            return nullptr;
        // Only objects of a class marked isException can be raised.
        if (e.type->kind != TKind::Class || !e.type->cls->isException) {
            Error(n.a[0]->pos, QStringLiteral("Exception object expected"));
            return nullptr;
        }
        TFnV f = e.v;
        return [f, pos](TCtx &c) {
            const TValue v = f(c);
            if (!v.p)
                ThrowRunError(c, QStringLiteral("Access violation (nil object)"), pos);
            // The message comes from the object's first item, the same item tryExceptStmt fills
            // when it binds a handler variable.
            throw TRunError{v.p->items[0].s, pos, QString()};
        };
    }
    default:
        Error(n.pos, QStringLiteral("Statement expected"));
        return nullptr;
    }
}

// Tries special targets in order before the general path: the function's own name, a class
// property, and a single string character. Each special form returns early; otherwise control
// falls through to an addressable target.
TFnX TCompiler::assignStmt(const TNode &n)
{
    const TNode &target = *n.a[0];
    const TNode &value = *n.a[1];
    // The function's own name stands for its result.
    if (target.kind == TNodeKind::Name) {
        const TSymbol *sym = m_scope->Find(target.text);
        // The name counts as the result only if the scope chain is inside that routine. Assigning
        // to another function's name falls through to the general path.
        if (sym && sym->kind == TSymbol::Routine && sym->routine->result) {
            for (TScope *s = m_scope; s; s = s->parent) {
                if (s->routine == sym->routine) {
                    TSymbol result;
                    result.kind = TSymbol::Var;
                    result.type = sym->routine->result;
                    result.level = sym->routine->level;
                    // Slot 0 at the routine's level holds the result, the same register exitStmt
                    // writes.
                    result.slot = 0;
                    TExpr e = Expr(value);
                    if (!Convertible(e, result.type, value.pos))
                        return nullptr;
                    TFnA a = addrOfVar(result);
                    auto st = Store(result.type, e);
                    return [a, st](TCtx &c) { st(c, *a(c)); };
                }
            }
        }
    }
    // A property of an object: its setter.
    if (target.kind == TNodeKind::Field) {
        TExpr base = Expr(*target.a[0]);
        if (base.type && base.type->kind == TKind::Class) {
            const TClassInfo::TProperty *prop = nullptr;
            // Property names are looked up lowercased, from the object's class up through its
            // parents, and the first match wins.
            for (const TClassInfo *cls = base.type->cls; cls && !prop; cls = cls->parent) {
                auto it = cls->properties.constFind(target.text.toLower());
                if (it != cls->properties.constEnd())
                    prop = &it.value();
            }
            // A missing property and a property with no setter are reported differently.
            if (!prop || !prop->set) {
                Error(target.pos, prop
                                      ? QStringLiteral("Cannot assign to a read-only property")
                                      : QStringLiteral("Unknown identifier '%1'").arg(target.text));
                return nullptr;
            }
            // A set constructor is compiled against the property's element type, so its members
            // get the right type.
            TExpr e = value.kind == TNodeKind::SetCtor && prop->type->kind == TKind::Set
                          ? setCtorExpr(value, prop->type->elem)
                          : Expr(value);
            if (!Convertible(e, prop->type, value.pos))
                return nullptr;
            TFnV bv = AsValue(base);
            auto st = Store(prop->type, e);
            TNativeFn set = prop->set;
            const TPos pos = target.pos;
            return [bv, st, set, pos](TCtx &c) {
                // The setter receives the object in regs[1] and the new value in regs[2]. regs[0]
                // stays default-constructed.
                TValue regs[3];
                regs[1] = bv(c);
                // The nil check comes before the value is evaluated, so a nil object stops the
                // statement before any value code runs.
                if (!regs[1].p)
                    ThrowRunError(c, QStringLiteral("Access violation (nil object)"), pos);
                st(c, regs[2]);
                set(c, regs, pos);
            };
        }
    }
    // A character of a string.
    if (target.kind == TNodeKind::Index && target.a.size() == 2) {
        TExpr base = Expr(*target.a[0]);
        if (base.type && base.type->kind == TKind::String) {
            if (!base.addr || base.readOnly) {
                Error(target.pos, QStringLiteral("Left side cannot be assigned to"));
                return nullptr;
            }
            TExpr idx = Expr(*target.a[1]);
            TExpr e = Expr(value);
            if (!idx.type || !e.type)
                return nullptr;
            if (!idx.type->IsOrdinal() || e.type->kind != TKind::Char) {
                Error(value.pos,
                      QStringLiteral("Incompatible types: 'Char' and '%1'").arg(TypeName(e.type)));
                return nullptr;
            }
            TFnA a = base.addr;
            TFnI fi = idx.i, fc = e.i;
            const TPos pos = target.a[1]->pos;
            return [a, fi, fc, pos](TCtx &c) {
                TValue *s = a(c);
                const int64_t at = fi(c);
                const int64_t ch = fc(c);
                // Strings are indexed from 1. For s = 'abc', s[3] writes position 2 and s[4]
                // raises the error.
                if (at < 1 || at > s->s.size())
                    ThrowRunError(c, QStringLiteral("Index out of range"), pos);
                // The character code is narrowed to 16 bits by the char16_t cast.
                s->s[qsizetype(at - 1)] = QChar(char16_t(ch));
            };
        }
    }
    TExpr t = Expr(target);
    if (!t.type)
        return nullptr;
    // Both a missing address and a read-only flag mean the target is not assignable.
    if (!t.addr || t.readOnly) {
        Error(n.pos, QStringLiteral("Left side cannot be assigned to"));
        return nullptr;
    }
    // s := s + x appends in place instead of copying s.
    if (t.type->kind == TKind::String && value.kind == TNodeKind::Binary &&
        value.op == QLatin1String("+") && target.kind == TNodeKind::Name &&
        isName(*value.a[0], target.text.toLatin1().constData())) {
        TExpr rest = Expr(*value.a[1]);
        const TPos pos = value.pos;
        if (rest.type && rest.type->IsStringLike()) {
            TFnA a = t.addr;
            if (rest.type->kind == TKind::Char) {
                TFnI f = rest.i;
                return [a, f, pos](TCtx &c) {
                    const QChar ch(char16_t(f(c)));
                    QString &s = a(c)->s;
                    // The combined length is checked before appending. For example, 10 characters
                    // plus a 3-character tail is checked as 13 against kMaxStringLength.
                    CheckLength(c, s.size() + 1, kMaxStringLength, pos);
                    s.append(ch);
                };
            }
            TFnS f = rest.s;
            return [a, f, pos](TCtx &c) {
                const QString tail = f(c);
                QString &s = a(c)->s;
                CheckLength(c, s.size() + tail.size(), kMaxStringLength, pos);
                s.append(tail);
            };
        }
    }
    TExpr e = value.kind == TNodeKind::SetCtor && t.type->kind == TKind::Set
                  ? setCtorExpr(value, t.type->elem)
                  : Expr(value);
    if (!Convertible(e, t.type, value.pos))
        return nullptr;
    TFnA a = t.addr;
    // The hot paths: an ordinal of this routine or of the program.
    if (target.kind == TNodeKind::Name && t.type->IsOrdinal()) {
        const TSymbol *sym = m_scope->Find(target.text);
        const bool plain = sym && sym->kind == TSymbol::Var && !sym->byRef &&
                           (SameType(t.type, e.type) || t.type->kind != TKind::Integer);
        const int slot = sym ? sym->slot : 0;
        TFnI f = e.i;
        // When e.leaf is 2, the value is read straight from register e.leafSlot of the same frame,
        // with no call to the value function.
        if (plain && sym->level == m_level && m_level > 0 && e.leaf == 2) {
            const int from = e.leafSlot; // a local copied to a local: no call
            return [slot, from](TCtx &c) {
                TValue *regs = c.frame->regs;
                regs[slot].i = regs[from].i;
            };
        }
        // Locals of the current routine, level above 0, are written through the frame registers
        // directly.
        if (plain && sym->level == m_level && m_level > 0)
            return [slot, f](TCtx &c) {
                const int64_t v = f(c);
                c.frame->regs[slot].i = v;
            };
        // Level 0 variables live in c.globals, reached without the address function.
        if (plain && sym->level == 0)
            return [slot, f](TCtx &c) {
                const int64_t v = f(c);
                c.globals[slot].i = v;
            };
    }
    auto st = Store(t.type, e);
    // The value first: it may call routines that move the target's storage.
    if (t.type->IsOrdinal() && (SameType(t.type, e.type) || t.type->kind != TKind::Integer)) {
        TFnI f = e.i;
        return [a, f](TCtx &c) {
            const int64_t v = f(c);
            a(c)->i = v;
        };
    }
    // Other types are built in a temporary by Store and then written into the target. The i and d
    // fields are copied, while s and p are moved, so the temporary's string and pointer are not
    // duplicated.
    return [a, st](TCtx &c) {
        TValue v;
        st(c, v);
        TValue *dst = a(c);
        dst->i = v.i;
        dst->d = v.d;
        dst->s = std::move(v.s);
        dst->p = std::move(v.p);
    };
}

// The counter must be an addressable, writable ordinal, and both bounds must convert to its type.
// n.flag selects the downward direction.
TFnX TCompiler::forStmt(const TNode &n)
{
    TExpr v = Expr(*n.a[0]);
    TExpr from = Expr(*n.a[1]);
    TExpr to = Expr(*n.a[2]);
    ++m_loopDepth;
    TFnX body = stmt(*n.a[3]);
    --m_loopDepth;
    if (!v.type || !from.type || !to.type || !body)
        return nullptr;
    if (!v.type->IsOrdinal() || !v.addr || v.readOnly) {
        Error(n.a[0]->pos, QStringLiteral("Illegal counter variable"));
        return nullptr;
    }
    if (!Convertible(from, v.type, n.a[1]->pos) || !Convertible(to, v.type, n.a[2]->pos))
        return nullptr;
    TFnA a = v.addr;
    TFnI f = from.i, t = to.i;
    const bool down = n.flag;
    const TPos pos = n.pos;
    return [a, f, t, body, down, pos](TCtx &c) {
        // Both bounds are evaluated once before the first turn. The loop is empty when first >
        // last going up, or first < last going down.
        const int64_t first = f(c), last = t(c);
        if (down ? first < last : first > last)
            return;
        for (int64_t k = first;; down ? --k : ++k) {
            // The counter is rewritten from k each turn, so changes the body makes to it do not
            // change the number of turns.
            a(c)->i = k;
            CheckStop(c, pos);
            body(c);
            // The test against last comes after the body, so k never steps past last. For 1 to 3,
            // k takes 1, 2 and 3 and the loop returns without computing 4.
            if (loopExit(c) || k == last)
                return;
        }
    };
}

// The selector must be a String or an ordinal. Every arm's children except the last are labels,
// single values or Range nodes, and the last child is the arm's body.
TFnX TCompiler::caseStmt(const TNode &n)
{
    TExpr sel = Expr(*n.a[0]);
    if (!sel.type)
        return nullptr;
    const bool text = sel.type->kind == TKind::String;
    if (!text && !sel.type->IsOrdinal()) {
        Error(n.a[0]->pos, QStringLiteral("Ordinal type required"));
        return nullptr;
    }
    struct TLabel {
        int64_t lo, hi;
        QString s;
        // Index into arms of the arm this label selects.
        size_t arm;
    };
    std::vector<TLabel> labels;
    std::vector<TFnX> arms;
    bool ok = true;
    // Failed labels set ok and continue, so every label and arm is still checked and all errors
    // are reported in one pass.
    for (size_t k = 1; k < n.a.size(); ++k) {
        const TNode &arm = *n.a[k];
        for (size_t j = 0; j + 1 < arm.a.size(); ++j) {
            const TNode &l = *arm.a[j];
            const bool range = l.kind == TNodeKind::Range;
            TExpr lo = Expr(range ? *l.a[0] : l);
            TExpr hi = range ? Expr(*l.a[1]) : lo;
            if (!lo.type || !hi.type) {
                ok = false;
                continue;
            }
            if (!lo.isConst || !hi.isConst) {
                Error(l.pos, QStringLiteral("Constant expression expected"));
                ok = false;
                continue;
            }
            // For an ordinal selector, a label must be assignable to the selector's type, or both
            // must be Integer kinds.
            if (text ? !lo.type->IsStringLike()
                     : !(lo.type->IsOrdinal() &&
                         (Assignable(sel.type, lo.type) ||
                          (lo.type->kind == TKind::Integer && sel.type->kind == TKind::Integer)))) {
                Error(l.pos, QStringLiteral("Incompatible types: '%1' and '%2'")
                                 .arg(TypeName(sel.type), TypeName(lo.type)));
                ok = false;
                continue;
            }
            // arms.size() is taken before this arm's body is pushed, so it equals the arm's own
            // index.
            TLabel lab{lo.constValue.i, hi.constValue.i, QString(), arms.size()};
            if (text)
                lab.s = lo.type->kind == TKind::Char ? QString(QChar(char16_t(lo.constValue.i)))
                                                     : lo.constValue.s;
            labels.push_back(lab);
        }
        TFnX body = stmt(*arm.a.back());
        if (!body)
            ok = false;
        arms.push_back(body);
    }
    TFnX other = n.elseBody ? block(*n.elseBody) : TFnX();
    if (!ok)
        return nullptr;
    if (text) {
        TFnS f = AsStr(sel);
        // Labels are scanned in source order and the first exact match runs its arm. When nothing
        // matches and there is no else block, nothing runs.
        return [f, labels, arms, other](TCtx &c) {
            const QString v = f(c);
            for (const auto &l : labels)
                if (l.s == v) {
                    arms[l.arm](c);
                    return;
                }
            if (other)
                other(c);
        };
    }
    TFnI f = sel.i;
    // A linear scan where the first label whose lo..hi range contains v wins, so overlapping
    // labels go to the earlier one.
    return [f, labels, arms, other](TCtx &c) {
        const int64_t v = f(c);
        for (const auto &l : labels)
            if (v >= l.lo && v <= l.hi) {
                arms[l.arm](c);
                return;
            }
        if (other)
            other(c);
    };
}

// Each record's fields become WithField symbols pointing at that record's temp slot and field
// index, in a new scope.
TFnX TCompiler::withStmt(const TNode &n)
{
    // Each record's address goes to a slot of its own; its fields become
    // names of a scope that lasts for the statement.
    std::vector<std::unique_ptr<TScope>> scopes;
    std::vector<std::function<void(TCtx &)>> binds;
    TScope *saved = m_scope;
    bool ok = true;
    for (size_t k = 0; k + 1 < n.a.size(); ++k) {
        TExpr r = Expr(*n.a[k]);
        if (!r.type) {
            ok = false;
            continue;
        }
        if (r.type->kind != TKind::Record) {
            Error(n.a[k]->pos, QStringLiteral("Record type required"));
            ok = false;
            continue;
        }
        // The temp slot holds the record's address as an integer in its i field.
        TSymbol temp;
        temp.kind = TSymbol::Var;
        temp.type = &Builtins().Int64;
        temp.level = m_level;
        temp.slot = newSlot(temp.type);
        TFnA slotAddr = addrOfVar(temp);
        if (r.addr) {
            TFnA ra = r.addr;
            binds.push_back([ra, slotAddr](TCtx &c) {
                // c.owner is cleared before the address is taken. Any owner recorded while
                // resolving the address is kept as a shared pointer in the slot's p field for as
                // long as the slot holds it.
                c.owner = nullptr;
                TValue *rec = ra(c);
                TValue *t = slotAddr(c);
                t->i = reinterpret_cast<intptr_t>(rec);
                t->p = c.owner ? c.owner->shared_from_this() : nullptr;
            });
        } else { // a record value: kept in a second slot
            // A record without an address is cloned into a holder slot of the record's type, and
            // the temp slot points at that holder.
            TSymbol holder = temp;
            holder.slot = newSlot(r.type);
            TFnA holderAddr = addrOfVar(holder);
            TFnV rv = AsValue(r);
            const TType *rt = r.type;
            binds.push_back([rv, rt, slotAddr, holderAddr](TCtx &c) {
                TValue *h = holderAddr(c);
                *h = CloneValue(rv(c), rt);
                slotAddr(c)->i = reinterpret_cast<intptr_t>(h);
            });
        }
        // Each new scope's parent is the current one, and m_scope is switched before the next
        // record expression compiles. A later record in the list can therefore use the fields of
        // earlier ones.
        auto scope = std::make_unique<TScope>();
        scope->parent = m_scope;
        scope->level = m_level;
        scope->routine = m_scope->routine;
        for (size_t f = 0; f < r.type->fields.size(); ++f) {
            TSymbol s;
            s.kind = TSymbol::WithField;
            s.type = r.type->fields[f].type;
            s.level = m_level;
            s.slot = temp.slot;
            s.fieldIndex = int(f);
            s.readOnly = r.readOnly;
            scope->Add(r.type->fields[f].name, s);
        }
        m_scope = scope.get();
        scopes.push_back(std::move(scope));
    }
    // The body compiles while all the field scopes are active. The scopes vector is destroyed only
    // when the function returns, after compilation.
    TFnX body = stmt(*n.a.back());
    m_scope = saved;
    if (!ok || !body)
        return nullptr;
    // The address bindings run in list order on every execution, before the body.
    return [binds, body](TCtx &c) {
        for (const auto &b : binds)
            b(c);
        body(c);
    };
}

// The try body is compiled before m_exceptDepth is raised, so a bare raise there is rejected
// unless it sits in an outer handler. The handlers and the else block are compiled with the depth
// raised.
TFnX TCompiler::tryExceptStmt(const TNode &n)
{
    TFnX body = block(*n.a[0]);
    struct TArm {
        TFnA var; // null when the handler names no variable
        TFnX body;
    };
    std::vector<TArm> arms;
    bool ok = body != nullptr;
    ++m_exceptDepth;
    for (size_t k = 1; k < n.a.size(); ++k) {
        const TNode &arm = *n.a[k];
        // Each handler must name a type symbol that is an exception class.
        const TSymbol *ts = m_scope->Find(arm.typeName);
        if (!ts || ts->kind != TSymbol::Type || ts->type->kind != TKind::Class ||
            !ts->type->cls->isException) {
            Error(arm.pos, QStringLiteral("Unknown exception type '%1'").arg(arm.typeName));
            ok = false;
            continue;
        }
        // The handler's scope is local to this loop turn and is used only while its statement
        // compiles. Its variable gets its own slot at the current level.
        TScope scope;
        scope.parent = m_scope;
        scope.level = m_level;
        scope.routine = m_scope->routine;
        TFnA var;
        if (!arm.text.isEmpty()) {
            TSymbol s;
            s.kind = TSymbol::Var;
            s.type = ts->type;
            s.level = m_level;
            s.slot = newSlot(ts->type);
            scope.Add(arm.text, s);
            var = addrOfVar(s);
        }
        TScope *saved = m_scope;
        m_scope = &scope;
        TFnX handler = stmt(*arm.a[0]);
        m_scope = saved;
        if (!handler)
            ok = false;
        arms.push_back({var, handler});
    }
    TFnX other = n.elseBody ? block(*n.elseBody) : TFnX();
    --m_exceptDepth;
    if (!ok)
        return nullptr;
    const TPos pos = n.pos;
    return [body, arms, other, pos](TCtx &c) {
        // Only TRunError and std::bad_alloc are caught, the latter turned into an Out of memory
        // error. Other exceptions pass through unchanged.
        TRunError error;
        try {
            body(c);
            return;
        } catch (const TRunError &e) {
            error = e;
        } catch (const std::bad_alloc &) {
            error = TRunError{QStringLiteral("Out of memory"), pos, QString()};
        }
        // The flow is reset so any break or exit pending in the body does not cut the handler
        // short.
        c.flow = TFlow::Normal;
        const TRunError *outer = c.handling;
        c.handling = &error;
        // The destructor restores the outer error on every exit from the handler, including a
        // throw, so nested handlers and a bare raise see the right error.
        struct TRestore {
            TCtx &c;
            const TRunError *outer;
            ~TRestore() { c.handling = outer; }
        } restore{c, outer};
        if (!arms.empty()) {
            // Only the first handler is ever run, whatever its declared type.
            const TArm &arm = arms.front(); // every exception is an Exception
            if (arm.var) {
                TValue *v = arm.var(c);
                // The handler variable gets a fresh object whose first item holds the message, the
                // same layout raise reads.
                v->p = std::make_shared<TComposite>();
                v->p->items.resize(1);
                v->p->items[0].s = error.message;
            }
            arm.body(c);
            return;
        }
        // The else block runs only when there are no handler arms. With neither, the error is
        // rethrown.
        if (other)
            other(c);
        else
            throw TRunError(error);
    };
}

} // namespace kscript
