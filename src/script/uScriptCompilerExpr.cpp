// Expressions: names, fields, indexes, calls, operators, constant folding.
#include "uScriptCompiler.h"

#include <cmath>

namespace kscript {

namespace {
// A short name for the shared built-in types.
const TBuiltinTypes &B()
{
    return Builtins();
}

// Marked noreturn so the index checks below need no value after the call.
[[noreturn]] void indexError(TCtx &c, const TPos &pos)
{
    ThrowRunError(c, QStringLiteral("Index out of range"), pos);
}

// Keeps the low 16 bits of the code as one UTF-16 unit, e.g. 65 gives "A".
QString charText(int64_t code)
{
    return QString(QChar(char16_t(code)));
}
} // namespace

// Operators over leaves ------------------------------------------------------
// An operator whose operands are constants or plain variables reads them in
// place instead of calling their closures: the loops' conditions and counters.

namespace {
// Each leaf reads a 64-bit integer in its own way; combined by template, a constant or a register
// is read inline instead of through a std::function call.
struct TLeafConst {
    int64_t v;
    int64_t get(TCtx &) const { return v; }
};
struct TLeafLocal {
    int slot;
    int64_t get(TCtx &c) const { return c.frame->regs[slot].i; }
};
struct TLeafGlobal {
    int slot;
    int64_t get(TCtx &c) const { return c.globals[slot].i; }
};
struct TLeafFn {
    TFnI f;
    int64_t get(TCtx &c) const { return f(c); }
};

template <class Op, class A, class B> TFnI leafPair(A a, B b, Op op)
{
    // The left operand is read before the right one; the operator receives the context so it can
    // raise a run error, as div does.
    return [a, b, op](TCtx &c) {
        const int64_t x = a.get(c);
        const int64_t y = b.get(c);
        return op(c, x, y);
    };
}

template <class Op, class A> TFnI leafRight(A a, const TExpr &r, Op op)
{
    // Leaf codes: 1 a constant, 2 a register of the current frame, 3 a global, anything else a
    // general closure.
    switch (r.leaf) {
    case 1:
        return leafPair(a, TLeafConst{r.constValue.i}, op);
    case 2:
        return leafPair(a, TLeafLocal{r.leafSlot}, op);
    case 3:
        return leafPair(a, TLeafGlobal{r.leafSlot}, op);
    default:
        return leafPair(a, TLeafFn{r.i}, op);
    }
}

template <class Op> TFnI leafOp(const TExpr &l, const TExpr &r, Op op)
{
    // Builds one of sixteen left-right combinations, e.g. i < 10 with i a local of this routine
    // pairs TLeafLocal with TLeafConst.
    switch (l.leaf) {
    case 1:
        return leafRight(TLeafConst{l.constValue.i}, r, op);
    case 2:
        return leafRight(TLeafLocal{l.leafSlot}, r, op);
    case 3:
        return leafRight(TLeafGlobal{l.leafSlot}, r, op);
    default:
        return leafRight(TLeafFn{l.i}, r, op);
    }
}
} // namespace

// Building blocks ----------------------------------------------------------

TExpr TCompiler::Constant(const TType *type, const TValue &v, const TPos &pos)
{
    TExpr e;
    e.type = type;
    e.pos = pos;
    e.isConst = true;
    e.constValue = v;
    // Ordinal constants are marked as leaf 1 so operators over them read the value inline; reals
    // and strings are captured by value.
    switch (type->kind) {
    case TKind::Integer:
    case TKind::Boolean:
    case TKind::Char:
    case TKind::Enum: {
        const int64_t x = v.i;
        e.i = [x](TCtx &) { return x; };
        e.leaf = 1;
        break;
    }
    case TKind::Real: {
        const double x = v.d;
        e.r = [x](TCtx &) { return x; };
        break;
    }
    case TKind::String: {
        const QString x = v.s;
        e.s = [x](TCtx &) { return x; };
        break;
    }
    default:
        // Every other kind returns its captured TValue on each call.
        e.v = [v](TCtx &) { return v; };
        break;
    }
    return e;
}

TExpr TCompiler::Ordinal(const TType *type, TFnI f, const TPos &pos)
{
    TExpr e;
    e.type = type;
    e.pos = pos;
    e.i = std::move(f);
    return e;
}

TExpr TCompiler::Real(TFnR f, const TPos &pos)
{
    TExpr e;
    // The type is always Real here; FromValue and castExpr set a more exact type such as Single
    // afterwards.
    e.type = &B().Real;
    e.pos = pos;
    e.r = std::move(f);
    return e;
}

TExpr TCompiler::Str(TFnS f, const TPos &pos)
{
    TExpr e;
    e.type = &B().String;
    e.pos = pos;
    e.s = std::move(f);
    return e;
}

TExpr TCompiler::Composite(const TType *type, TFnV f, const TPos &pos)
{
    TExpr e;
    e.type = type;
    e.pos = pos;
    e.v = std::move(f);
    return e;
}

TExpr TCompiler::FromValue(const TType *type, TFnV f, const TPos &pos)
{
    // A null type gives an empty expression, the mark of a fault already reported.
    if (!type)
        return TExpr{};
    // Chooses the channel by type, so callers that only have a TValue closure still get a typed i,
    // r or s.
    if (type->IsOrdinal())
        return Ordinal(
            type, [f](TCtx &c) { return f(c).i; }, pos);
    if (type->kind == TKind::Real) {
        TExpr e = Real([f](TCtx &c) { return f(c).d; }, pos);
        e.type = type;
        return e;
    }
    if (type->kind == TKind::String)
        return Str([f](TCtx &c) { return f(c).s; }, pos);
    return Composite(type, std::move(f), pos);
}

TExpr TCompiler::Fold(TExpr e)
{
    // Only constant expressions are run, once, on an empty context; the result becomes a Constant,
    // which also gives integers the leaf path.
    if (!e.type || !e.isConst)
        return e;
    TCtx none;
    try {
        TValue v = AsValue(e)(none);
        return Constant(e.type, v, e.pos);
    } catch (const TRunError &err) {
        Error(e.pos, err.message);
        return TExpr{};
    }
}

TFnI TCompiler::AsInt(const TExpr &e)
{
    // No conversion: the caller must already have checked that the expression is ordinal.
    return e.i;
}

TFnR TCompiler::AsReal(const TExpr &e)
{
    // Integers are widened to double.
    if (e.r)
        return e.r;
    TFnI f = e.i;
    return [f](TCtx &c) { return double(f(c)); };
}

TFnS TCompiler::AsStr(const TExpr &e)
{
    // A character code becomes a one-character string.
    if (e.s)
        return e.s;
    TFnI f = e.i;
    return [f](TCtx &c) { return charText(f(c)); };
}

// Wraps whichever channel is set into a TValue; a procedure call runs for its effects and yields
// an empty value, and with no channel set the result is empty as well.
TFnV TCompiler::AsValue(const TExpr &e)
{
    if (e.v)
        return e.v;
    if (e.i) {
        TFnI f = e.i;
        return [f](TCtx &c) {
            TValue v;
            v.i = f(c);
            return v;
        };
    }
    if (e.r) {
        TFnR f = e.r;
        return [f](TCtx &c) {
            TValue v;
            v.d = f(c);
            return v;
        };
    }
    if (e.s) {
        TFnS f = e.s;
        return [f](TCtx &c) {
            TValue v;
            v.s = f(c);
            return v;
        };
    }
    if (e.exec) {
        TFnX f = e.exec;
        return [f](TCtx &c) {
            f(c);
            return TValue{};
        };
    }
    return [](TCtx &) { return TValue{}; };
}

bool TCompiler::Convertible(const TExpr &e, const TType *to, const TPos &pos)
{
    if (!e.type || !to)
        return false;
    // An empty set constructor has a Void element, so it converts to any set type.
    if (e.type->kind == TKind::Set && to->kind == TKind::Set && e.type->elem &&
        e.type->elem->kind == TKind::Void)
        return true;
    if (Assignable(to, e.type))
        return true;
    Error(pos,
          QStringLiteral("Incompatible types: '%1' and '%2'").arg(TypeName(to), TypeName(e.type)));
    return false;
}

std::function<void(TCtx &, TValue &)> TCompiler::Store(const TType *to, const TExpr &e)
{
    switch (to->kind) {
    case TKind::Integer:
    case TKind::Boolean:
    case TKind::Char:
    case TKind::Enum: {
        TFnI f = AsInt(e);
        // An integer target narrower than 64 bits is wrapped by WrapOrdinal unless the source has
        // the same type, e.g. an Integer stored into a Byte.
        if (to->kind == TKind::Integer && to->bits < 64 && !SameType(to, e.type))
            return [f, to](TCtx &c, TValue &d) { d.i = WrapOrdinal(to, f(c)); };
        return [f](TCtx &c, TValue &d) { d.i = f(c); };
    }
    case TKind::Real: {
        TFnR f = AsReal(e);
        // Single is rounded through float on every store, so it keeps only single precision.
        if (to->name == QLatin1String("Single"))
            return [f](TCtx &c, TValue &d) { d.d = double(float(f(c))); };
        return [f](TCtx &c, TValue &d) { d.d = f(c); };
    }
    case TKind::String: {
        TFnS f = AsStr(e);
        return [f](TCtx &c, TValue &d) { d.s = f(c); };
    }
    case TKind::Record:
    case TKind::StaticArray: {
        TFnV f = AsValue(e);
        // Records and static arrays are cloned, so the stored copy changes independently of the
        // source.
        return [f, to](TCtx &c, TValue &d) { d.p = CloneValue(f(c), to).p; };
    }
    default: {
        TFnV f = AsValue(e);
        // Other composites, such as sets, dynamic arrays and objects, share the source's pointer.
        return [f](TCtx &c, TValue &d) { d.p = f(c).p; };
    }
    }
}

// Variables ----------------------------------------------------------------

TFnA TCompiler::addrOfVar(const TSymbol &sym)
{
    const int slot = sym.slot;
    TFnA base;
    // Level 0 is a global and the current level a register of this frame; an outer level walks up
    // that many frames, e.g. a level 1 variable used inside a level 3 routine walks 2 frames.
    if (sym.level == 0) {
        base = [slot](TCtx &c) { return &c.globals[slot]; };
    } else if (sym.level == m_level) {
        base = [slot](TCtx &c) { return &c.frame->regs[slot]; };
    } else {
        const int hops = m_level - sym.level;
        base = [slot, hops](TCtx &c) {
            TFrame *f = c.frame;
            for (int k = 0; k < hops; ++k)
                f = f->up;
            return &f->regs[slot];
        };
    }
    // The slot holds a record or a reference to one; the field's container is recorded in c.owner
    // so a var parameter taken from it can keep it alive.
    if (sym.kind == TSymbol::WithField) {
        const int field = sym.fieldIndex;
        return [base, field](TCtx &c) {
            TValue *rec = RefOf(*base(c));
            c.owner = rec->p.get();
            return &rec->p->items[size_t(field)];
        };
    }
    // A var or out parameter's slot holds a reference, which RefOf resolves.
    if (sym.byRef)
        return [base](TCtx &c) { return RefOf(*base(c)); };
    return base;
}

TExpr TCompiler::varExpr(const TSymbol &sym, const TPos &pos)
{
    TFnA a = addrOfVar(sym);
    TExpr e = FromValue(
        sym.type, [a](TCtx &c) { return *a(c); }, pos);
    // The address lets the expression be assigned to or passed as a var parameter; readOnly comes
    // from const parameters.
    e.addr = a;
    e.readOnly = sym.readOnly;
    // The channel set by FromValue goes through the address; the lines below replace it with
    // direct reads where that is possible.
    const int slot = sym.slot;
    const bool direct = !sym.byRef && sym.kind == TSymbol::Var;
    // The hot paths: variables of this routine or of the program read
    // without going through their address.
    if (direct && sym.type->IsOrdinal()) {
        e.leafSlot = slot;
        if (sym.level == 0) {
            e.i = [slot](TCtx &c) { return c.globals[slot].i; };
            e.leaf = 3;
        } else if (sym.level == m_level) {
            e.i = [slot](TCtx &c) { return c.frame->regs[slot].i; };
            e.leaf = 2;
        } else
            e.i = [a](TCtx &c) { return a(c)->i; };
    } else if (sym.type->IsOrdinal()) {
        e.i = [a](TCtx &c) { return a(c)->i; };
    } else if (sym.type->kind == TKind::Real) {
        e.r = [a](TCtx &c) { return a(c)->d; };
    } else if (sym.type->kind == TKind::String) {
        e.s = [a](TCtx &c) { return a(c)->s; };
    }
    return e;
}

// Names --------------------------------------------------------------------

TExpr TCompiler::nameExpr(const TNode &n, bool asCallTarget)
{
    const TSymbol *sym = m_scope->Find(n.text);
    if (!sym) {
        TExpr out;
        // An unknown name may be a standard routine called without arguments; as a call target
        // that is skipped, because callExpr handles special calls with their arguments.
        if (!asCallTarget && specialCall(n.text.toLower(), {}, n.pos, out))
            return out;
        Error(n.pos, QStringLiteral("Unknown identifier '%1'").arg(n.text));
        return TExpr{};
    }
    switch (sym->kind) {
    case TSymbol::Var:
    case TSymbol::WithField:
        return varExpr(*sym, n.pos);
    case TSymbol::Const:
        return Constant(sym->type, sym->value, n.pos);
    case TSymbol::Type: {
        TExpr e;
        e.typeRef = sym->type;
        e.pos = n.pos;
        return e;
    }
    case TSymbol::Routine:
        // As a call target, a routine yields an empty expression, since the caller builds the call
        // itself.
        if (asCallTarget) {
            TExpr e;
            e.pos = n.pos;
            return e;
        }
        // Otherwise a bare routine name is a call with no arguments.
        return callRoutine(sym->routine, {}, n.pos, nullptr);
    }
    return TExpr{};
}

TExpr TCompiler::Expr(const TNode &n)
{
    TExpr e = exprInner(n);
    // Where a value is required, procedure calls and type names are refused.
    if (!e.type && (e.exec || e.typeRef)) {
        Error(n.pos, e.exec ? QStringLiteral("Expression expected (a procedure has no value)")
                            : QStringLiteral("Expression expected"));
        return TExpr{};
    }
    return e;
}

TExpr TCompiler::ExprOrType(const TNode &n)
{
    // Keeps type names and procedure calls, for field bases such as Exception.Create.
    return exprInner(n);
}

TExpr TCompiler::exprInner(const TNode &n)
{
    const TBuiltinTypes &b = B();
    switch (n.kind) {
    case TNodeKind::IntLit: {
        TValue v;
        v.i = n.i;
        // Literals outside the 32-bit range get Int64, e.g. 3000000000.
        const bool small = n.i >= INT32_MIN && n.i <= INT32_MAX;
        return Constant(small ? &b.Integer : &b.Int64, v, n.pos);
    }
    case TNodeKind::RealLit: {
        TValue v;
        v.d = n.d;
        return Constant(&b.Real, v, n.pos);
    }
    case TNodeKind::StrLit: {
        TValue v;
        // A one-character literal is a Char, e.g. 'a'; any other length, including '', is a
        // string.
        if (n.text.size() == 1) {
            v.i = n.text[0].unicode();
            return Constant(&b.Char, v, n.pos);
        }
        v.s = n.text;
        return Constant(&b.String, v, n.pos);
    }
    case TNodeKind::Nil: {
        TExpr e = Composite(
            &b.Nil, [](TCtx &) { return TValue{}; }, n.pos);
        e.isConst = true;
        return e;
    }
    case TNodeKind::Name:
        return nameExpr(n, false);
    case TNodeKind::Field:
        return fieldExpr(n);
    case TNodeKind::Index:
        return indexExpr(n);
    case TNodeKind::Call:
        return callExpr(n);
    case TNodeKind::Unary:
        return unaryExpr(n);
    case TNodeKind::Binary:
        return binaryExpr(n);
    case TNodeKind::SetCtor:
        return setCtorExpr(n, nullptr);
    default:
        Error(n.pos, QStringLiteral("Expression expected"));
        return TExpr{};
    }
}

// Fields and properties ------------------------------------------------------

static const TClassInfo::TProperty *findProperty(const TClassInfo *cls, const QString &name)
{
    // Walks from the class to its ancestors with a lower-case key, so names are case-insensitive
    // and a descendant's entry hides an ancestor's.
    for (; cls; cls = cls->parent) {
        auto it = cls->properties.constFind(name.toLower());
        if (it != cls->properties.constEnd())
            return &it.value();
    }
    return nullptr;
}

static TRoutine *findMethod(const TClassInfo *cls, const QString &name)
{
    for (; cls; cls = cls->parent) {
        auto it = cls->methods.constFind(name.toLower());
        if (it != cls->methods.constEnd())
            return it.value();
    }
    return nullptr;
}

TExpr TCompiler::fieldExpr(const TNode &n)
{
    const TNode &baseNode = *n.a[0];
    TExpr base = ExprOrType(baseNode);
    if (!base.Ok())
        return TExpr{};
    // A type name or an object goes to methodCall, which handles properties, methods and Create
    // without arguments.
    if (base.typeRef || (base.type && base.type->kind == TKind::Class))
        return methodCall(n, n, {});
    if (!base.type)
        return TExpr{};
    if (base.type->kind != TKind::Record) {
        Error(n.pos, QStringLiteral("Record, object or class type required"));
        return TExpr{};
    }
    const int k = base.type->FieldIndex(n.text);
    if (k < 0) {
        Error(n.pos, QStringLiteral("Unknown identifier '%1'").arg(n.text));
        return TExpr{};
    }
    const TType *ft = base.type->fields[size_t(k)].type;
    // With an address the field can be assigned or passed by reference; c.owner records the
    // record's composite for var parameters.
    if (base.addr) {
        TFnA ba = base.addr;
        TFnA a = [ba, k](TCtx &c) {
            TValue *rec = ba(c);
            c.owner = rec->p.get();
            return &rec->p->items[size_t(k)];
        };
        TExpr e = FromValue(
            ft, [a](TCtx &c) { return *a(c); }, n.pos);
        e.addr = a;
        e.readOnly = base.readOnly;
        if (ft->IsOrdinal())
            e.i = [a](TCtx &c) { return a(c)->i; };
        else if (ft->kind == TKind::Real)
            e.r = [a](TCtx &c) { return a(c)->d; };
        return e;
    }
    // A record value without an address, such as a function result, is rebuilt and read on each
    // access.
    TFnV bv = AsValue(base);
    return FromValue(
        ft, [bv, k](TCtx &c) { return bv(c).p->items[size_t(k)]; }, n.pos);
}

TExpr TCompiler::methodCall(const TNode &n, const TNode &field,
                            const std::vector<const TNode *> &args)
{
    (void)n;
    TExpr base = ExprOrType(*field.a[0]);
    // On a type only Create is accepted, searched through the class and its ancestors; the result
    // gets the named type, so a descendant calling an inherited Create still yields the descendant
    // type.
    if (base.typeRef) { // TFont.Create, Exception.Create(...)
        const TType *t = base.typeRef;
        TRoutine *ctor =
            t->kind == TKind::Class ? findMethod(t->cls, QStringLiteral("create")) : nullptr;
        if (!ctor || field.text.compare(QLatin1String("create"), Qt::CaseInsensitive) != 0) {
            Error(field.pos, QStringLiteral("Unknown identifier '%1'").arg(field.text));
            return TExpr{};
        }
        TExpr e = callRoutine(ctor, args, field.pos, nullptr);
        if (e.type)
            e.type = t;
        return e;
    }
    if (!base.type || base.type->kind != TKind::Class) {
        Error(field.pos, QStringLiteral("Record, object or class type required"));
        return TExpr{};
    }
    const TClassInfo *cls = base.type->cls;
    if (const TClassInfo::TProperty *prop = findProperty(cls, field.text)) {
        if (!args.empty()) {
            Error(field.pos, QStringLiteral("Too many actual parameters"));
            return TExpr{};
        }
        TFnV bv = AsValue(base);
        TNativeFn get = prop->get;
        const TPos pos = field.pos;
        return FromValue(
            prop->type,
            [bv, get, pos](TCtx &c) {
                // Register 1 holds the object for the getter, and a nil object raises a run error
                // before the getter runs.
                TValue regs[2];
                regs[1] = bv(c);
                if (!regs[1].p)
                    ThrowRunError(c, QStringLiteral("Access violation (nil object)"), pos);
                get(c, regs, pos);
                return regs[0];
            },
            pos);
    }
    if (TRoutine *m = findMethod(cls, field.text)) {
        // Create on an object is called as a constructor, without the object as first argument.
        if (field.text.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0)
            return callRoutine(m, args, field.pos, nullptr);
        // Any other method receives the object as its first parameter.
        return callRoutine(m, args, field.pos, &base);
    }
    Error(field.pos, QStringLiteral("Unknown identifier '%1'").arg(field.text));
    return TExpr{};
}

// Indexes ------------------------------------------------------------------

TExpr TCompiler::indexExpr(const TNode &n)
{
    TExpr base = Expr(*n.a[0]);
    if (!base.type)
        return TExpr{};
    // Indexes apply one after another, so a[i, j] is a[i][j], matching how resolveType nests
    // multi-index arrays.
    for (size_t k = 1; k < n.a.size(); ++k) {
        TExpr idx = Expr(*n.a[k]);
        if (!idx.type)
            return TExpr{};
        if (!idx.type->IsOrdinal()) {
            Error(n.a[k]->pos, QStringLiteral("Ordinal type required"));
            return TExpr{};
        }
        TFnI fi = AsInt(idx);
        const TPos pos = n.a[k]->pos;
        const TType *bt = base.type;
        if (bt->kind == TKind::String) {
            if (base.addr) {
                TFnA ba = base.addr;
                base = Ordinal(
                    &B().Char,
                    [ba, fi, pos](TCtx &c) {
                        const TValue *s = ba(c);
                        const int64_t at = fi(c);
                        // Strings are indexed from 1, e.g. s[1] is the first character, and s[0]
                        // or any position past the length raises a run error.
                        if (at < 1 || at > s->s.size())
                            indexError(c, pos);
                        return int64_t(s->s[qsizetype(at - 1)].unicode());
                    },
                    pos);
            } else {
                TFnS fs = AsStr(base);
                base = Ordinal(
                    &B().Char,
                    [fs, fi, pos](TCtx &c) {
                        const QString s = fs(c);
                        const int64_t at = fi(c);
                        if (at < 1 || at > s.size())
                            indexError(c, pos);
                        return int64_t(s[qsizetype(at - 1)].unicode());
                    },
                    pos);
            }
            continue;
        }
        if (bt->kind != TKind::StaticArray && bt->kind != TKind::DynArray) {
            Error(n.pos, QStringLiteral("Array type required"));
            return TExpr{};
        }
        const TType *et = bt->elem;
        // Static arrays start at their declared low bound and dynamic ones at 0, so a[5] of
        // array[5..9] reads item 0.
        const int64_t lo = bt->kind == TKind::StaticArray ? bt->lo : 0;
        const bool readOnly = base.readOnly;
        TFnA a;
        if (base.addr) {
            TFnA ba = base.addr;
            a = [ba, fi, lo, pos](TCtx &c) {
                TValue *arr = ba(c);
                const int64_t at = fi(c) - lo;
                // A nil array or an index outside its items raises a run error; c.owner records
                // the container for var parameters.
                if (!arr->p || at < 0 || uint64_t(at) >= arr->p->items.size())
                    indexError(c, pos);
                c.owner = arr->p.get();
                return &arr->p->items[size_t(at)];
            };
        } else {
            // An element of a value (a function result): kept alive by a
            // holder in the context only as long as the expression runs.
            TFnV bv = AsValue(base);
            // Each read evaluates the whole base again and copies out the element, e.g. F()[2]
            // calls F on every access.
            TExpr e = FromValue(
                et,
                [bv, fi, lo, pos](TCtx &c) {
                    const TValue arr = bv(c);
                    const int64_t at = fi(c) - lo;
                    if (!arr.p || at < 0 || uint64_t(at) >= arr.p->items.size())
                        indexError(c, pos);
                    return arr.p->items[size_t(at)];
                },
                pos);
            base = e;
            continue;
        }
        TExpr e = FromValue(
            et, [a](TCtx &c) { return *a(c); }, pos);
        e.addr = a;
        e.readOnly = readOnly;
        // Typed channels read straight from the element's address.
        if (et->IsOrdinal())
            e.i = [a](TCtx &c) { return a(c)->i; };
        else if (et->kind == TKind::Real)
            e.r = [a](TCtx &c) { return a(c)->d; };
        else if (et->kind == TKind::String)
            e.s = [a](TCtx &c) { return a(c)->s; };
        base = e;
    }
    return base;
}

// Calls --------------------------------------------------------------------

TExpr TCompiler::callExpr(const TNode &n)
{
    const TNode &callee = *n.a[0];
    std::vector<const TNode *> args;
    // Children after the first are the arguments, in order.
    for (size_t k = 1; k < n.a.size(); ++k)
        args.push_back(n.a[k].get());
    if (callee.kind == TNodeKind::Name) {
        const TSymbol *sym = m_scope->Find(callee.text);
        if (!sym) {
            TExpr out;
            if (specialCall(callee.text.toLower(), args, callee.pos, out))
                return out;
            Error(callee.pos, QStringLiteral("Unknown identifier '%1'").arg(callee.text));
            return TExpr{};
        }
        if (sym->kind == TSymbol::Routine)
            return callRoutine(sym->routine, args, callee.pos, nullptr);
        // A type name with exactly one argument is a cast, e.g. Byte(x).
        if (sym->kind == TSymbol::Type) {
            if (args.size() != 1) {
                Error(callee.pos, QStringLiteral("Invalid type cast"));
                return TExpr{};
            }
            return castExpr(sym->type, *args[0], callee.pos);
        }
        Error(callee.pos, QStringLiteral("Procedure or function expected"));
        return TExpr{};
    }
    if (callee.kind == TNodeKind::Field)
        return methodCall(n, callee, args);
    Error(callee.pos, QStringLiteral("Procedure or function expected"));
    return TExpr{};
}

TExpr TCompiler::castExpr(const TType *to, const TNode &arg, const TPos &pos)
{
    TExpr e = Expr(arg);
    if (!e.type)
        return TExpr{};
    // Ordinal to ordinal goes through WrapOrdinal of the target type; the cast stays constant, and
    // so is folded, when its operand is.
    if (to->IsOrdinal() && e.type->IsOrdinal()) {
        TFnI f = AsInt(e);
        TExpr out = Ordinal(
            to, [f, to](TCtx &c) { return WrapOrdinal(to, f(c)); }, pos);
        out.isConst = e.isConst;
        return Fold(out);
    }
    // Any numeric converts to a real type, keeping the target, such as Single, as its type.
    if (to->kind == TKind::Real && e.type->IsNumeric()) {
        TExpr out = Real(AsReal(e), pos);
        out.type = to;
        out.isConst = e.isConst;
        return Fold(out);
    }
    if (to->kind == TKind::String && e.type->IsStringLike()) {
        TExpr out = Str(AsStr(e), pos);
        out.isConst = e.isConst;
        return Fold(out);
    }
    // Any other assignable pair only relabels the expression with the target type.
    if (Assignable(to, e.type)) {
        e.type = to;
        return e;
    }
    Error(pos, QStringLiteral("Invalid type cast"));
    return TExpr{};
}

namespace {
// The call's slots come from the context's slot stack (their count is read
// at run time: a forward routine gets its locals later).
struct TPlan {
    TRoutine *r;
    // setters is the general way to fill the registers; ordinals is a shortcut for calls whose
    // arguments are all plain ordinals, and only one of the two is filled.
    std::vector<std::function<void(TCtx &, TValue *)>> setters;
    std::vector<std::pair<int, TFnI>> ordinals; // all arguments plain ordinals
    TPos pos;
    int callerLevel;
    [[gnu::always_inline]] void Run(TCtx &c, TValue *regs) const
    {
        if (!setters.empty())
            for (const auto &s : setters)
                s(c, regs);
        else
            for (const auto &[slot, f] : ordinals)
                regs[slot].i = f(c);
        // A native routine runs right in the pushed registers after a stop check; a script routine
        // enters with the caller's level.
        if (r->native) {
            CheckStop(c, pos);
            r->native(c, regs, pos);
        } else {
            EnterRoutine(c, *r, regs, pos, callerLevel);
        }
    }
    template <class Out> Out Call(TCtx &c, Out (*take)(TValue &)) const
    {
        // Pops the registers on any exit, a run error included; regs[0] is taken by the return
        // statement before the pop.
        struct TRelease {
            TCtx &c;
            TValue *regs;
            int n;
            TSlotStack::TMark mark;
            ~TRelease() { c.regStack.Pop(regs, n, mark); }
        };
        // nslots is read at run time, so a call compiled before a forward routine's body still
        // gets the locals added later.
        const int n = r->nslots;
        TSlotStack::TMark mark;
        TValue *regs = c.regStack.Push(n, mark);
        TRelease release{c, regs, n, mark};
        Run(c, regs);
        return take(regs[0]);
    }
};
} // namespace

TExpr TCompiler::callRoutine(TRoutine *r, const std::vector<const TNode *> &args, const TPos &pos,
                             const TExpr *self)
{
    using TSetter = std::function<void(TCtx &, TValue *)>;
    std::vector<TSetter> setters;
    std::vector<std::pair<int, TFnI>> ordinalArgs;
    // An object given as self fills the first parameter, so the arguments start at the second.
    const size_t first = self ? 1 : 0;
    if (args.size() + first > r->params.size()) {
        Error(pos, QStringLiteral("Too many actual parameters"));
        return TExpr{};
    }
    // Argument faults are all reported before the call is refused.
    bool ok = true;
    for (size_t k = 0; k < r->params.size(); ++k) {
        const TParam &p = r->params[k];
        const int slot = p.slot;
        if (k == 0 && self) {
            TFnV sv = AsValue(*self);
            const TPos sp = self->pos;
            // The object is checked at run time, and a nil one raises an access violation.
            setters.push_back([sv, slot, sp](TCtx &c, TValue *s) {
                s[slot] = sv(c);
                if (!s[slot].p)
                    ThrowRunError(c, QStringLiteral("Access violation (nil object)"), sp);
            });
            continue;
        }
        // Missing trailing arguments take their defaults; a parameter without one is an error.
        if (k - first >= args.size()) {
            if (!p.hasDefault) {
                Error(pos, QStringLiteral("Not enough actual parameters"));
                return TExpr{};
            }
            const TValue def = p.defaultValue;
            setters.push_back([def, slot](TCtx &, TValue *s) { s[slot] = def; });
            continue;
        }
        const TNode &argNode = *args[k - first];
        TExpr e;
        // A set constructor gets the parameter's element type, so [1, 2] passed for a set of an
        // enum subrange is typed by it.
        if (argNode.kind == TNodeKind::SetCtor && p.type->kind == TKind::Set)
            e = setCtorExpr(argNode, p.type->elem);
        else
            e = Expr(argNode);
        if (!e.type) {
            ok = false;
            continue;
        }
        if (p.mode == TParamMode::Var || p.mode == TParamMode::Out) {
            if (!e.addr || e.readOnly) {
                Error(argNode.pos, QStringLiteral("Variable required"));
                ok = false;
                continue;
            }
            // Var and out arguments need identical types, except that integers of equal width
            // pass, e.g. Integer for LongInt.
            if (!SameType(p.type, e.type) &&
                !(p.type->kind == e.type->kind && p.type->kind == TKind::Integer &&
                  p.type->bits == e.type->bits)) {
                Error(
                    argNode.pos,
                    QStringLiteral("Types of actual and formal var parameters must be identical"));
                ok = false;
                continue;
            }
            TFnA a = e.addr;
            const bool clear = p.mode == TParamMode::Out &&
                               (p.type->kind == TKind::String || p.type->kind == TKind::DynArray);
            // The slot gets the raw address in i and, when the address lies inside a composite, a
            // shared pointer to it in p, so that composite stays alive during the call.
            setters.push_back([a, slot, clear](TCtx &c, TValue *s) {
                c.owner = nullptr;
                TValue *target = a(c);
                s[slot].i = reinterpret_cast<intptr_t>(target);
                if (c.owner)
                    s[slot].p = c.owner->shared_from_this();
                // Out strings and dynamic arrays are emptied before the call.
                if (clear) {
                    target->s.clear();
                    target->p.reset();
                }
            });
            continue;
        }
        if (!Convertible(e, p.type, argNode.pos)) {
            ok = false;
            continue;
        }
        auto st = Store(p.type, e);
        setters.push_back([st, slot](TCtx &c, TValue *s) { st(c, s[slot]); });
        // The shortcut is taken only where Store would not wrap: either the same type or a
        // non-integer ordinal.
        if (p.type->IsOrdinal() && (SameType(p.type, e.type) || p.type->kind != TKind::Integer))
            ordinalArgs.push_back({slot, e.i});
    }
    if (!ok)
        return TExpr{};
    auto plan = std::make_shared<TPlan>();
    plan->r = r;
    plan->pos = pos;
    plan->callerLevel = m_level;
    // The shortcut needs every parameter to be a plain ordinal, so a default, a self or any other
    // kind forces the general path.
    if (ordinalArgs.size() == setters.size() && !self)
        plan->ordinals = std::move(ordinalArgs);
    else
        plan->setters = std::move(setters);
    std::shared_ptr<const TPlan> cp = plan;
    // An ordinal result is returned through the integer channel without building a TValue.
    if (r->result && r->result->IsOrdinal()) {
        TExpr e = Ordinal(
            r->result,
            [cp](TCtx &c) { return cp->Call<int64_t>(c, [](TValue &v) { return v.i; }); }, pos);
        return e;
    }
    TFnV call = [cp](TCtx &c) {
        return cp->Call<TValue>(c, [](TValue &v) { return std::move(v); });
    };
    // A procedure yields no value, only exec.
    if (!r->result) {
        TExpr e;
        e.pos = pos;
        e.exec = [call](TCtx &c) { call(c); };
        return e;
    }
    return FromValue(r->result, call, pos);
}

bool TCompiler::specialCall(const QString &name, const std::vector<const TNode *> &args,
                            const TPos &pos, TExpr &out)
{
    // The name arrives in lower case.
    return CompileStandardCall(*this, name, args, pos, out);
}

// Operators ------------------------------------------------------------------

TExpr TCompiler::unaryExpr(const TNode &n)
{
    TExpr e = Expr(*n.a[0]);
    if (!e.type)
        return TExpr{};
    TExpr out;
    if (n.op == QLatin1String("-") || n.op == QLatin1String("+")) {
        const bool neg = n.op == QLatin1String("-");
        if (e.type->kind == TKind::Integer) {
            TFnI f = e.i;
            const TType *t = IntegerResult(e.type, e.type);
            out = neg ? Ordinal(
                            t,
                            [f, t](TCtx &c) {
                                // Negation is done in unsigned arithmetic, so the lowest value
                                // wraps instead of overflowing, and the result is then wrapped to
                                // the type from IntegerResult.
                                return WrapOrdinal(t, int64_t(0ull - uint64_t(f(c))));
                            },
                            n.pos)
                      : Ordinal(t, f, n.pos);
        } else if (e.type->kind == TKind::Real) {
            TFnR f = e.r;
            out = neg ? Real([f](TCtx &c) { return -f(c); }, n.pos) : Real(f, n.pos);
        } else {
            Error(n.pos, QStringLiteral("Operator not applicable to this operand type"));
            return TExpr{};
        }
    } else if (n.op == QLatin1String("not")) {
        TFnI f = e.i;
        if (e.type->kind == TKind::Boolean) {
            out = Ordinal(
                &B().Boolean, [f](TCtx &c) { return int64_t(!f(c)); }, n.pos);
        } else if (e.type->kind == TKind::Integer) {
            // Bitwise not widens types narrower than 32 bits to Integer, so not on a Byte yields
            // an Integer rather than a byte.
            const TType *t = e.type->bits < 32 ? &B().Integer : e.type;
            out = Ordinal(
                t, [f, t](TCtx &c) { return WrapOrdinal(t, ~f(c)); }, n.pos);
        } else {
            Error(n.pos, QStringLiteral("Operator not applicable to this operand type"));
            return TExpr{};
        }
    } else {
        Error(n.pos, QStringLiteral("'@' is not supported"));
        return TExpr{};
    }
    // The result is constant, and folded, when the operand is.
    out.isConst = e.isConst;
    return Fold(out);
}

TExpr TCompiler::setCtorExpr(const TNode &n, const TType *elemHint)
{
    struct TPart {
        TFnI lo, hi;
    };
    std::vector<TPart> parts;
    // The element type comes from the hint or from the first item, with integers taken as Byte; an
    // empty constructor with no hint gets Void.
    const TType *elem = elemHint;
    bool allConst = true;
    for (const auto &item : n.a) {
        const bool range = item->kind == TNodeKind::Range;
        TExpr lo = Expr(range ? *item->a[0] : *item);
        TExpr hi = range ? Expr(*item->a[1]) : lo;
        if (!lo.type || !hi.type)
            return TExpr{};
        if (!lo.type->IsOrdinal() || !hi.type->IsOrdinal()) {
            Error(item->pos, QStringLiteral("Ordinal type required"));
            return TExpr{};
        }
        if (!elem)
            elem = lo.type->kind == TKind::Integer ? &B().Byte : lo.type;
        allConst = allConst && lo.isConst && hi.isConst;
        parts.push_back({lo.i, hi.i});
    }
    TType *t = m_types.New(TKind::Set);
    t->elem = elem ? elem : &B().Void;
    TExpr e = Composite(
        t,
        [parts](TCtx &c) {
            TValue v;
            v.p = std::make_shared<TComposite>();
            for (const auto &p : parts) {
                const int64_t lo = p.lo(c), hi = p.hi(c);
                // Values are clipped to 0..255 before setting bits, so [300] or a negative value
                // adds nothing, and a reversed range such as [5..3] is empty.
                for (int64_t k = std::max<int64_t>(lo, 0); k <= std::min<int64_t>(hi, 255); ++k)
                    v.p->bits.set(size_t(k));
            }
            return v;
        },
        n.pos);
    e.isConst = allConst;
    return Fold(e);
}

namespace {
int64_t divInt(TCtx &c, int64_t a, int64_t b, const TPos &pos)
{
    // A zero divisor raises a run error; -1 is handled apart, negating in unsigned arithmetic,
    // since dividing the lowest value by -1 overflows.
    if (b == 0)
        ThrowRunError(c, QStringLiteral("Division by zero"), pos);
    if (b == -1)
        return int64_t(0ull - uint64_t(a));
    return a / b;
}
int64_t modInt(TCtx &c, int64_t a, int64_t b, const TPos &pos)
{
    if (b == 0)
        ThrowRunError(c, QStringLiteral("Division by zero"), pos);
    // Any value mod -1 is 0, which also avoids the overflowing division.
    if (b == -1)
        return 0;
    return a % b;
}
} // namespace

TExpr TCompiler::compareExpr(const TNode &n, const TExpr &l, const TExpr &r)
{
    const QString &op = n.op;
    const int code = op == QLatin1String("=")    ? 0
                     : op == QLatin1String("<>") ? 1
                     : op == QLatin1String("<")  ? 2
                     : op == QLatin1String(">")  ? 3
                     : op == QLatin1String("<=") ? 4
                                                 : 5;
    // Shared by the non-integer paths, where the operator code is chosen at run time.
    auto test = [code](auto a, auto b) -> int64_t {
        switch (code) {
        case 0:
            return a == b;
        case 1:
            return a != b;
        case 2:
            return a < b;
        case 3:
            return a > b;
        case 4:
            return a <= b;
        default:
            return a >= b;
        }
    };
    const TType *lt = l.type, *rt = r.type;
    const TType *boolT = &B().Boolean;
    if (lt->IsNumeric() && rt->IsNumeric()) {
        if (lt->kind == TKind::Integer && rt->kind == TKind::Integer) {
            switch (code) { // the loops' conditions: no switch at run time
            case 0:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x == y); }),
                    n.pos);
            case 1:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x != y); }),
                    n.pos);
            case 2:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x < y); }),
                    n.pos);
            case 3:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x > y); }),
                    n.pos);
            case 4:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x <= y); }),
                    n.pos);
            default:
                return Ordinal(
                    boolT,
                    leafOp(l, r, [](TCtx &, int64_t x, int64_t y) { return int64_t(x >= y); }),
                    n.pos);
            }
        }
        // Mixed numeric operands compare as doubles, e.g. 1 = 1.0 is true.
        TFnR a = AsReal(l), b = AsReal(r);
        return Ordinal(
            boolT, [a, b, test](TCtx &c) { return test(a(c), b(c)); }, n.pos);
    }
    if (lt->kind == TKind::Char && rt->kind == TKind::Char) {
        TFnI a = l.i, b = r.i;
        return Ordinal(
            boolT, [a, b, test](TCtx &c) { return test(a(c), b(c)); }, n.pos);
    }
    if (lt->IsStringLike() && rt->IsStringLike()) {
        TFnS a = AsStr(l), b = AsStr(r);
        // Strings compare through QString::compare, case-sensitively, by UTF-16 code units.
        return Ordinal(
            boolT, [a, b, test](TCtx &c) { return test(QString::compare(a(c), b(c)), 0); }, n.pos);
    }
    // Ordinals of one kind compare by value; enums only when one is assignable to the other.
    if (lt->IsOrdinal() && rt->IsOrdinal() && lt->kind == rt->kind &&
        (lt->kind != TKind::Enum || Assignable(lt, rt))) {
        TFnI a = l.i, b = r.i;
        return Ordinal(
            boolT, [a, b, test](TCtx &c) { return test(a(c), b(c)); }, n.pos);
    }
    // = and <> compare all bits; <= means the left has nothing outside the right and >= the
    // reverse, while < and > are refused.
    if (lt->kind == TKind::Set && rt->kind == TKind::Set && code != 2 && code != 3) {
        TFnV a = AsValue(l), b = AsValue(r);
        return Ordinal(
            boolT,
            [a, b, code](TCtx &c) {
                const auto x = a(c).p->bits, y = b(c).p->bits;
                switch (code) {
                case 0:
                    return int64_t(x == y);
                case 1:
                    return int64_t(x != y);
                case 4:
                    return int64_t((x & ~y).none());
                default:
                    return int64_t((y & ~x).none());
                }
            },
            n.pos);
    }
    const bool refs =
        (lt->kind == TKind::Class || lt->kind == TKind::Nil || lt->kind == TKind::DynArray) &&
        (rt->kind == TKind::Class || rt->kind == TKind::Nil || rt->kind == TKind::DynArray);
    // Objects, nil and dynamic arrays compare by identity of their composite, and only with = and
    // <>.
    if (refs && code <= 1) {
        TFnV a = AsValue(l), b = AsValue(r);
        return Ordinal(
            boolT, [a, b, code](TCtx &c) { return int64_t((a(c).p == b(c).p) == (code == 0)); },
            n.pos);
    }
    Error(n.pos,
          QStringLiteral("Incompatible types: '%1' and '%2'").arg(TypeName(lt), TypeName(rt)));
    return TExpr{};
}

TExpr TCompiler::binaryExpr(const TNode &n)
{
    const QString &op = n.op;
    TExpr l = Expr(*n.a[0]);
    TExpr r;
    // A set constructor right of 'in' takes the left operand's type as its element type.
    if (op == QLatin1String("in") && n.a[1]->kind == TNodeKind::SetCtor)
        r = setCtorExpr(*n.a[1], l.type && l.type->IsOrdinal() ? l.type : nullptr);
    else
        r = Expr(*n.a[1]);
    if (!l.type || !r.type)
        return TExpr{};
    const TType *lt = l.type, *rt = r.type;
    const TBuiltinTypes &b = B();
    const TPos pos = n.pos;
    TExpr out;
    auto mismatch = [&]() {
        Error(pos, QStringLiteral("Operator not applicable to this operand type"));
        return TExpr{};
    };
    const bool ints = lt->kind == TKind::Integer && rt->kind == TKind::Integer;
    const bool nums = lt->IsNumeric() && rt->IsNumeric();
    const bool bools = lt->kind == TKind::Boolean && rt->kind == TKind::Boolean;
    const bool sets = lt->kind == TKind::Set && rt->kind == TKind::Set;
    if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
        op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
        out = compareExpr(n, l, r);
    } else if (op == QLatin1String("in")) {
        if (!lt->IsOrdinal() || rt->kind != TKind::Set)
            return mismatch();
        TFnI a = l.i;
        // A constant set's bits are copied at compile time; any value outside 0..255 is never a
        // member.
        if (r.isConst) {
            const auto bits = r.constValue.p ? r.constValue.p->bits : std::bitset<256>();
            out = Ordinal(
                &b.Boolean,
                [a, bits](TCtx &c) {
                    const int64_t x = a(c);
                    return int64_t(x >= 0 && x < 256 && bits[size_t(x)]);
                },
                pos);
        } else {
            TFnV s = AsValue(r);
            out = Ordinal(
                &b.Boolean,
                [a, s](TCtx &c) {
                    const int64_t x = a(c);
                    const TValue v = s(c);
                    return int64_t(x >= 0 && x < 256 && v.p && v.p->bits[size_t(x)]);
                },
                pos);
        }
    } else if (op == QLatin1String("+") && (lt->IsStringLike() && rt->IsStringLike())) {
        TFnS a = AsStr(l), c2 = AsStr(r);
        out = Str(
            [a, c2, pos](TCtx &c) {
                QString x = a(c);
                const QString y = c2(c);
                // The combined length is checked against kMaxStringLength before joining.
                CheckLength(c, x.size() + y.size(), kMaxStringLength, pos);
                return x + y;
            },
            pos);
    } else if ((op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")) &&
               sets) {
        TFnV a = AsValue(l), c2 = AsValue(r);
        const int code = op == QLatin1String("+") ? 0 : op == QLatin1String("-") ? 1 : 2;
        // The result takes the type of the side with a real element type, so [] + S gets S's type.
        const TType *t = lt->elem && lt->elem->kind != TKind::Void ? lt : rt;
        out = Composite(
            t,
            [a, c2, code](TCtx &c) {
                TValue v;
                v.p = std::make_shared<TComposite>();
                const auto x = a(c).p->bits, y = c2(c).p->bits;
                v.p->bits = code == 0 ? (x | y) : code == 1 ? (x & ~y) : (x & y);
                return v;
            },
            pos);
    } else if (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")) {
        if (ints) {
            const TType *t = IntegerResult(lt, rt);
            // 32-bit signed results wrap through 32-bit unsigned arithmetic, e.g. MaxInt + 1 gives
            // -2147483648; other widths wrap through 64 bits and then WrapOrdinal.
            const bool wrap32 = t->bits == 32 && t->isSigned;
            // Unsigned arithmetic: wrapping without undefined behaviour.
            if (op == QLatin1String("+"))
                out = Ordinal(
                    t,
                    wrap32 ? leafOp(l, r,
                                    [](TCtx &, int64_t x, int64_t y) {
                                        return int64_t(int32_t(uint32_t(x) + uint32_t(y)));
                                    })
                           : leafOp(l, r,
                                    [t](TCtx &, int64_t x, int64_t y) {
                                        return WrapOrdinal(t, int64_t(uint64_t(x) + uint64_t(y)));
                                    }),
                    pos);
            else if (op == QLatin1String("-"))
                out = Ordinal(
                    t,
                    wrap32 ? leafOp(l, r,
                                    [](TCtx &, int64_t x, int64_t y) {
                                        return int64_t(int32_t(uint32_t(x) - uint32_t(y)));
                                    })
                           : leafOp(l, r,
                                    [t](TCtx &, int64_t x, int64_t y) {
                                        return WrapOrdinal(t, int64_t(uint64_t(x) - uint64_t(y)));
                                    }),
                    pos);
            else
                out = Ordinal(
                    t,
                    wrap32 ? leafOp(l, r,
                                    [](TCtx &, int64_t x, int64_t y) {
                                        return int64_t(int32_t(uint32_t(x) * uint32_t(y)));
                                    })
                           : leafOp(l, r,
                                    [t](TCtx &, int64_t x, int64_t y) {
                                        return WrapOrdinal(t, int64_t(uint64_t(x) * uint64_t(y)));
                                    }),
                    pos);
        } else if (nums) {
            TFnR a = AsReal(l), c2 = AsReal(r);
            if (op == QLatin1String("+"))
                out = Real([a, c2](TCtx &c) { return a(c) + c2(c); }, pos);
            else if (op == QLatin1String("-"))
                out = Real([a, c2](TCtx &c) { return a(c) - c2(c); }, pos);
            else
                out = Real([a, c2](TCtx &c) { return a(c) * c2(c); }, pos);
        } else {
            return mismatch();
        }
    } else if (op == QLatin1String("/")) {
        if (!nums)
            return mismatch();
        TFnR a = AsReal(l), c2 = AsReal(r);
        out = Real(
            [a, c2, pos](TCtx &c) {
                const double x = a(c), y = c2(c);
                // '/' always gives a real, and a zero divisor raises a run error even for reals.
                if (y == 0)
                    ThrowRunError(c, QStringLiteral("Division by zero"), pos);
                return x / y;
            },
            pos);
    } else if (op == QLatin1String("div") || op == QLatin1String("mod")) {
        if (!ints)
            return mismatch();
        const TType *t = IntegerResult(lt, rt);
        const bool wrap32 = t->bits == 32 && t->isSigned;
        if (op == QLatin1String("div"))
            out = Ordinal(t,
                          wrap32 ? leafOp(l, r,
                                          [pos](TCtx &c, int64_t x, int64_t y) {
                                              return int64_t(int32_t(divInt(c, x, y, pos)));
                                          })
                                 : leafOp(l, r,
                                          [t, pos](TCtx &c, int64_t x, int64_t y) {
                                              return WrapOrdinal(t, divInt(c, x, y, pos));
                                          }),
                          pos);
        else
            out = Ordinal(t,
                          wrap32 ? leafOp(l, r,
                                          [pos](TCtx &c, int64_t x, int64_t y) {
                                              return int64_t(int32_t(modInt(c, x, y, pos)));
                                          })
                                 : leafOp(l, r,
                                          [t, pos](TCtx &c, int64_t x, int64_t y) {
                                              return WrapOrdinal(t, modInt(c, x, y, pos));
                                          }),
                          pos);
    } else if (op == QLatin1String("and") || op == QLatin1String("or") ||
               op == QLatin1String("xor")) {
        TFnI a = l.i, c2 = r.i;
        if (bools) {
            if (op == QLatin1String("and"))
                out = Ordinal(
                    &b.Boolean, [a, c2](TCtx &c) { return int64_t(a(c) && c2(c)); }, pos);
            else if (op == QLatin1String("or"))
                out = Ordinal(
                    &b.Boolean, [a, c2](TCtx &c) { return int64_t(a(c) || c2(c)); }, pos);
            else
                out = Ordinal(
                    &b.Boolean, [a, c2](TCtx &c) { return int64_t((a(c) != 0) != (c2(c) != 0)); },
                    pos);
        } else if (ints) {
            const TType *t = IntegerResult(lt, rt);
            if (op == QLatin1String("and"))
                out = Ordinal(
                    t, [a, c2, t](TCtx &c) { return WrapOrdinal(t, a(c) & c2(c)); }, pos);
            else if (op == QLatin1String("or"))
                out = Ordinal(
                    t, [a, c2, t](TCtx &c) { return WrapOrdinal(t, a(c) | c2(c)); }, pos);
            else
                out = Ordinal(
                    t, [a, c2, t](TCtx &c) { return WrapOrdinal(t, a(c) ^ c2(c)); }, pos);
        } else {
            return mismatch();
        }
    } else if (op == QLatin1String("shl") || op == QLatin1String("shr")) {
        if (!ints)
            return mismatch();
        // A 64-bit left operand keeps Int64, a signed one becomes Integer and an unsigned one
        // Cardinal; the right operand's type does not matter.
        const TType *t = lt->bits == 64 ? &b.Int64 : (lt->isSigned ? &b.Integer : &b.Cardinal);
        TFnI a = l.i, c2 = r.i;
        const int width = t->bits;
        if (op == QLatin1String("shl"))
            out = Ordinal(
                t,
                [a, c2, t, width](TCtx &c) {
                    const uint64_t x = uint64_t(a(c));
                    // The shift count is masked to the width, e.g. 1 shl 33 on 32 bits shifts by 1
                    // and gives 2.
                    return WrapOrdinal(t, int64_t(x << (uint64_t(c2(c)) & uint64_t(width - 1))));
                },
                pos);
        else
            out = Ordinal(
                t,
                [a, c2, t, width](TCtx &c) {
                    uint64_t x = uint64_t(a(c));
                    if (width == 32)
                        x &= 0xFFFFFFFFull;
                    return WrapOrdinal(t, int64_t(x >> (uint64_t(c2(c)) & uint64_t(width - 1))));
                },
                pos);
    } else {
        return mismatch();
    }
    if (!out.type)
        return out;
    // The result is constant, and so folded, only when both operands are.
    out.isConst = l.isConst && r.isConst;
    return Fold(out);
}

} // namespace kscript
