/*
 * Builds three chained scopes (standard, host, program globals), fills the standard one with
 * built-in type names, constants and an Exception class, and offers the host Declare calls that
 * parse a heading or a type text and register the result. Host declarations run with m_quiet set,
 * so any fault makes the call return false or null instead of adding a diagnostic. CompileProgram
 * then turns the program's declarations into symbols and slots of the compiled program and
 * compiles the main block last. Each routine body is compiled with m_routine, m_scope and m_level
 * switched to that routine's own values and restored afterwards.
 */
#include "uScriptCompiler.h"

namespace kscript {

namespace {
// Records, static arrays and sets need a composite to exist before first use, so their slots are
// listed for initialization; a null type never does.
bool needsStorage(const TType *t)
{
    return t &&
           (t->kind == TKind::Record || t->kind == TKind::StaticArray || t->kind == TKind::Set);
}
} // namespace

TCompiler::TCompiler()
{
    // Globals point to the host scope and the host scope to the standard one, so lookups from the
    // program fall through to host names and then to standard names.
    m_host.parent = &m_std;
    m_global.parent = &m_host;
    m_scope = &m_global;
    // Standard names are added only after the chain exists, so the library declarations can
    // already resolve through it.
    declareStandard();
}

TCompiler::~TCompiler() = default;

void TCompiler::Error(const TPos &pos, const QString &text)
{
    // In quiet mode the text is dropped and only the flag is raised; DeclareType and
    // DeclareRoutineGet read that flag after resolving.
    if (m_quiet) {
        m_quietFailed = true;
        return;
    }
    // One message per position is enough: later ones follow from the first.
    for (const auto &d : diags)
        if (d.pos.row == pos.row && d.pos.col == pos.col && d.pos.file == pos.file)
            return;
    diags.push_back({TDiag::Error, pos, text});
}

// Looks only in the standard and host scopes, and only at their own names, so program globals
// never block a host declaration.
bool TCompiler::IsTaken(const QString &name) const
{
    return m_std.FindLocal(name) || m_host.FindLocal(name);
}

const TType *TCompiler::FindType(const QString &name) const
{
    // Starts at the host scope, so it sees host and standard types but never types declared by the
    // program; a name bound to a non-type gives null.
    const TSymbol *s = m_host.Find(name);
    return s && s->kind == TSymbol::Type ? s->type : nullptr;
}

TClassInfo *TCompiler::NewClass(const QString &name, TClassInfo *parent)
{
    // The class info is owned by m_classes and its type by m_types, so the returned pointer lives
    // as long as the compiler.
    m_classes.push_back(std::make_unique<TClassInfo>());
    TClassInfo *cls = m_classes.back().get();
    cls->name = name;
    cls->parent = parent;
    TType *t = m_types.New(TKind::Class, name);
    t->cls = cls;
    // The result is ignored: when the name is already taken in the standard or host scope, the
    // class is still created but has no host type name.
    DeclareTypeObject(name, t, nullptr);
    return cls;
}

void TCompiler::declareStandard()
{
    const TBuiltinTypes &b = Builtins();
    // Several names share one type object, e.g. LongInt, NativeInt and Integer are all b.Integer,
    // so they are the same type rather than merely compatible ones.
    const std::pair<const char *, const TType *> names[] = {
        {"Integer", &b.Integer},     {"LongInt", &b.Integer},   {"NativeInt", &b.Integer},
        {"Cardinal", &b.Cardinal},   {"LongWord", &b.Cardinal}, {"DWORD", &b.Cardinal},
        {"NativeUInt", &b.Cardinal}, {"Int64", &b.Int64},       {"UInt64", &b.UInt64},
        {"QWord", &b.UInt64},        {"Byte", &b.Byte},         {"Word", &b.Word},
        {"SmallInt", &b.SmallInt},   {"ShortInt", &b.ShortInt}, {"Boolean", &b.Boolean},
        {"Char", &b.Char},           {"WideChar", &b.Char},     {"AnsiChar", &b.Char},
        {"string", &b.String},       {"WideString", &b.String}, {"UnicodeString", &b.String},
        {"AnsiString", &b.String},   {"Double", &b.Real},       {"Extended", &b.Real},
        {"Real", &b.Real},           {"Currency", &b.Real},     {"Single", &b.Single},
        {"TDateTime", &b.DateTime},  {"TColor", &b.Color}};
    // Goes straight into m_std; the IsTaken check in DeclareTypeObject applies only when the
    // target is the host scope.
    for (const auto &[name, type] : names)
        DeclareTypeObject(QLatin1String(name), type, &m_std);
    // Boolean constants are held in the integer member: True is 1, False is the default value.
    DeclareConstantOfType(QStringLiteral("True"), &b.Boolean, TValue{1, 0, {}, {}}, &m_std);
    DeclareConstantOfType(QStringLiteral("False"), &b.Boolean, TValue{}, &m_std);
    DeclareConstantOfType(QStringLiteral("MaxInt"), &b.Integer, TValue{2147483647, 0, {}, {}},
                          &m_std);
    DeclareConstantOfType(QStringLiteral("MaxLongInt"), &b.Integer, TValue{2147483647, 0, {}, {}},
                          &m_std);

    // Exception: an object whose only state is its message.
    m_classes.push_back(std::make_unique<TClassInfo>());
    // Built by hand rather than through NewClass, because its type name belongs in the standard
    // scope, not the host one.
    m_exception = m_classes.back().get();
    m_exception->name = QStringLiteral("Exception");
    m_exception->isException = true;
    TType *et = m_types.New(TKind::Class, QStringLiteral("Exception"));
    et->cls = m_exception;
    m_exceptionType = et;
    DeclareTypeObject(QStringLiteral("Exception"), et, &m_std);
    TClassInfo::TProperty message;
    message.type = &b.String;
    // The getter reads the object from register 1 and copies its only item, the message, into
    // register 0; the setter writes register 2 into that item.
    message.get = [](TCtx &, TValue *s, const TPos &) { s[0].s = s[1].p->items[0].s; };
    message.set = [](TCtx &, TValue *s, const TPos &) { s[1].p->items[0].s = s[2].s; };
    m_exception->properties.insert(QStringLiteral("message"), message);
    // With a null scope the routine is resolved against m_std but no symbol is added, so Create
    // and Free are reachable only as methods of Exception.
    TRoutine *create = DeclareRoutineGet(
        QStringLiteral("function Create(const Msg: string): Exception;"),
        [](TCtx &, TValue *s, const TPos &) {
            // Each call makes a new one-item composite holding the message from slot 1; slot 0 is
            // the function result.
            s[0].p = std::make_shared<TComposite>();
            s[0].p->items.resize(1);
            s[0].p->items[0].s = s[1].s;
        },
        nullptr);
    m_exception->methods.insert(QStringLiteral("create"), create);
    // Does nothing: the object's composite is released when its last shared pointer goes.
    TRoutine *freeIt = DeclareRoutineGet(
        QStringLiteral("procedure Free(Self: Exception);"), [](TCtx &, TValue *, const TPos &) {},
        nullptr);
    m_exception->methods.insert(QStringLiteral("free"), freeIt);

    // The element type is Void; only Format reaches this type, through OpenArrayType, since
    // resolveType refuses 'array of const' elsewhere.
    TType *open = m_types.New(TKind::DynArray, QStringLiteral("array of const"));
    open->elem = &b.Void;
    m_openArray = open;

    // Runs last, so the library can use every name declared above as well as the Exception and
    // open-array types.
    DeclareStandardLibrary(*this);
}

bool TCompiler::DeclareTypeObject(const QString &name, const TType *type, TScope *scope)
{
    TSymbol s;
    s.kind = TSymbol::Type;
    s.type = type;
    // A null scope means the host scope, where the name must also be free in the standard scope;
    // an explicit scope relies only on Add refusing a duplicate.
    TScope *target = scope ? scope : &m_host;
    if (target == &m_host && IsTaken(name))
        return false;
    return target->Add(name, s);
}

bool TCompiler::DeclareConstantOfType(const QString &name, const TType *type, const TValue &value,
                                      TScope *scope)
{
    TSymbol s;
    s.kind = TSymbol::Const;
    s.type = type;
    s.value = value;
    TScope *target = scope ? scope : &m_host;
    if (target == &m_host && IsTaken(name))
        return false;
    return target->Add(name, s);
}

bool TCompiler::DeclareConstant(const QString &name, const QString &typeName, const TValue &value,
                                TScope *scope)
{
    const TType *t = FindType(typeName);
    // The type name is looked up through FindType, so only host and standard types qualify.
    if (!t || name.isEmpty())
        return false;
    return DeclareConstantOfType(name, t, value, scope);
}

bool TCompiler::DeclareType(const QString &name, const QString &typeText, TScope *scope)
{
    TScope *target = scope ? scope : &m_host;
    // Unlike DeclareTypeObject, the name must be free in the standard and host scopes even when an
    // explicit scope is given.
    if (name.isEmpty() || IsTaken(name))
        return false;
    std::vector<TLexError> lexErrors;
    std::vector<TDiag> parseDiags;
    // The type text is parsed on its own; any lexer or parser fault makes the whole declaration
    // fail.
    TParser parser(Tokenize(QStringList{typeText}, 0, lexErrors), parseDiags);
    TNodePtr node = parser.ParseTypeOnly();
    if (!node || !lexErrors.empty() || !parseDiags.empty())
        return false;
    // Enum member names are checked up front because resolveType adds each of them to the target
    // scope as a constant.
    if (node->kind == TNodeKind::TypeEnum)
        for (const QString &n : node->names)
            if (IsTaken(n))
                return false;
    m_quiet = true;
    m_quietFailed = false;
    // The current scope is switched so that names inside the type text, such as range bounds, are
    // looked up from the target scope.
    TScope *saved = m_scope;
    m_scope = target;
    const TType *t = resolveType(*node, target, name);
    m_scope = saved;
    m_quiet = false;
    // A fault reported while quiet leaves a null type or the raised flag; either makes the
    // declaration fail.
    if (!t || m_quietFailed)
        return false;
    return DeclareTypeObject(name, t, target);
}

TRoutine *TCompiler::DeclareRoutineGet(const QString &heading, TNativeFn fn, TScope *scope)
{
    std::vector<TLexError> lexErrors;
    std::vector<TDiag> parseDiags;
    TParser parser(Tokenize(QStringList{heading}, 0, lexErrors), parseDiags);
    // The heading is parsed alone; level 1 gives the routine one level below the globals, where
    // native routines are called from.
    auto decl = parser.ParseHeadingOnly();
    if (!decl || !lexErrors.empty() || !parseDiags.empty())
        return nullptr;
    // Only when a symbol is to be added: the name must be free in the standard and host scopes and
    // in the target scope itself.
    if (scope && (IsTaken(decl->name) || scope->FindLocal(decl->name)))
        return nullptr;
    m_quiet = true;
    m_quietFailed = false;
    // Resolution happens in m_std when no scope is given, so parameter and result types may name
    // only standard types there.
    TRoutine *r = routineFromHeading(*decl, scope ? scope : &m_std, 1);
    m_quiet = false;
    if (!r || m_quietFailed)
        return nullptr;
    // Marked defined so the forward check in CompileProgram skips it; calls go straight to the
    // native function.
    r->native = std::move(fn);
    r->defined = true;
    if (scope) {
        TSymbol s;
        s.kind = TSymbol::Routine;
        s.routine = r;
        s.type = r->result;
        scope->Add(decl->name, s);
    }
    return r;
}

bool TCompiler::DeclareRoutine(const QString &heading, TNativeFn fn, TScope *scope)
{
    // Unlike DeclareRoutineGet, a missing scope means the host scope, so the routine always
    // becomes a named symbol.
    return DeclareRoutineGet(heading, std::move(fn), scope ? scope : &m_host) != nullptr;
}

// Types ------------------------------------------------------------------

bool TCompiler::evalConst(const TNode &n, TValue &out, const TType *&type)
{
    TExpr e = Expr(n);
    // A null type means Expr has already reported the fault, so nothing more is added here.
    if (!e.type)
        return false;
    if (!e.isConst) {
        Error(n.pos, QStringLiteral("Constant expression expected"));
        return false;
    }
    out = e.constValue;
    type = e.type;
    return true;
}

// name is given only for the outermost type of a declaration; nested element, index and field
// types are resolved with an empty name.
const TType *TCompiler::resolveType(const TNode &n, TScope *scope, const QString &name)
{
    const TBuiltinTypes &b = Builtins();
    switch (n.kind) {
    case TNodeKind::TypeName: {
        const TSymbol *s = scope->Find(n.text);
        if (!s || s->kind != TSymbol::Type) {
            Error(n.pos, QStringLiteral("Unknown type '%1'").arg(n.text));
            return nullptr;
        }
        return s->type;
    }
    case TNodeKind::TypeEnum: {
        // Ordinals run from 0 to count minus 1, e.g. (Red, Green, Blue) gives 0..2, and each name
        // becomes a constant of the new type in the scope being resolved in.
        TType *t = m_types.New(TKind::Enum, name);
        t->bits = 32;
        t->lo = 0;
        t->hi = n.names.size() - 1;
        t->enumNames = n.names;
        for (int k = 0; k < n.names.size(); ++k) {
            TSymbol s;
            s.kind = TSymbol::Const;
            s.type = t;
            s.value.i = k;
            s.pos = n.pos;
            if (!scope->Add(n.names[k], s))
                Error(n.pos, QStringLiteral("Identifier redeclared: '%1'").arg(n.names[k]));
        }
        return t;
    }
    case TNodeKind::TypeRange: {
        TValue lo, hi;
        const TType *lt = nullptr, *ht = nullptr;
        // Both bounds must be constant ordinals of one kind, e.g. 'a'..'z' or 1..10, and the low
        // one may not exceed the high one.
        if (!evalConst(*n.a[0], lo, lt) || !evalConst(*n.a[1], hi, ht))
            return nullptr;
        if (!lt->IsOrdinal() || !ht->IsOrdinal() || lt->kind != ht->kind) {
            Error(n.pos, QStringLiteral("Ordinal type required"));
            return nullptr;
        }
        if (lo.i > hi.i) {
            Error(n.pos, QStringLiteral("Low bound exceeds high bound"));
            return nullptr;
        }
        TType *t = m_types.New(lt->kind, name);
        *t = *lt;
        t->name = name;
        t->lo = lo.i;
        t->hi = hi.i;
        // A subrange of a subrange points to the root type, so every subrange has a non-subrange
        // base.
        t->base = lt->base ? lt->base : lt;
        if (lt->kind == TKind::Integer) {
            // Integer subranges get 32 bits when both bounds fit in a 32-bit int and 64 bits
            // otherwise, e.g. 0..5000000000 gets Int64 as base.
            const bool fits32 = lo.i >= INT32_MIN && hi.i <= INT32_MAX;
            t->bits = fits32 ? 32 : 64;
            t->isSigned = true;
            t->base = fits32 ? &b.Integer : &b.Int64;
        }
        return t;
    }
    case TNodeKind::TypeSet: {
        const TType *elem = resolveType(*n.a[0], scope);
        if (!elem)
            return nullptr;
        // Elements must be ordinals within 0..255 to fit the 256-bit set, so set of Byte or of
        // Char subranges pass while set of Integer is refused.
        if (!elem->IsOrdinal() || elem->lo < 0 || elem->hi > 255) {
            Error(n.pos, QStringLiteral("Sets may only have at most 256 elements"));
            return nullptr;
        }
        TType *t = m_types.New(TKind::Set, name);
        t->elem = elem;
        return t;
    }
    case TNodeKind::TypeArray: {
        const TNode &elemNode = *n.a.back();
        const TType *elem = nullptr;
        // An element named __const, the form of 'array of const', is refused anywhere but in
        // Format.
        if (elemNode.kind == TNodeKind::TypeName && elemNode.text == QLatin1String("__const")) {
            Error(n.pos, QStringLiteral("'array of const' is only known to Format"));
            return nullptr;
        }
        elem = resolveType(elemNode, scope);
        if (!elem)
            return nullptr;
        // A single child is the element alone, so the array is dynamic.
        if (n.a.size() == 1) {
            TType *t = m_types.New(TKind::DynArray, name);
            t->elem = elem;
            return t;
        }
        // array[a, b] of T is array[a] of array[b] of T.
        const TType *result = elem;
        // Walks the index types from last to first, wrapping the result each time: array[1..2,
        // 0..3] of Byte first builds array[0..3] of Byte, then array[1..2] of that, and only the
        // outermost gets the declared name.
        for (size_t k = n.a.size() - 1; k-- > 0;) {
            const TType *index = resolveType(*n.a[k], scope);
            if (!index)
                return nullptr;
            if (!index->IsOrdinal() || index->bits > 32) {
                Error(n.a[k]->pos, QStringLiteral("Ordinal type required"));
                return nullptr;
            }
            // The check is on hi - lo, so one dimension can have at most 2^24 elements, e.g.
            // 0..16777215 passes while 0..16777216 is refused.
            if (index->hi - index->lo >= (int64_t(1) << 24)) {
                Error(n.a[k]->pos, QStringLiteral("Data type too large"));
                return nullptr;
            }
            TType *t = m_types.New(TKind::StaticArray, k == 0 ? name : QString());
            t->elem = result;
            t->index = index;
            t->lo = index->lo;
            t->hi = index->hi;
            result = t;
        }
        return result;
    }
    case TNodeKind::TypeRecord: {
        // Fields are kept in declaration order, which is the item index used at run time; a
        // duplicate name is reported but still appended.
        TType *t = m_types.New(TKind::Record, name);
        for (const auto &g : n.a) {
            const TType *ft = resolveType(*g->a[0], scope);
            if (!ft)
                return nullptr;
            for (const QString &f : g->names) {
                if (t->FieldIndex(f) >= 0)
                    Error(g->pos, QStringLiteral("Identifier redeclared: '%1'").arg(f));
                t->fields.push_back({f, ft});
            }
        }
        return t;
    }
    default:
        Error(n.pos, QStringLiteral("Type expected"));
        return nullptr;
    }
}

// Declarations --------------------------------------------------------------

int TCompiler::newSlot(const TType *type)
{
    // Inside a routine the slot follows its parameters, result and earlier locals; outside one it
    // is the next global index.
    if (m_routine) {
        const int slot = m_routine->nslots++;
        if (needsStorage(type))
            m_routine->initSlots.push_back({slot, type});
        return slot;
    }
    const int slot = program->nglobals++;
    if (needsStorage(type))
        program->initGlobals.push_back({slot, type});
    return slot;
}

// Slot 0 holds the function result and parameters take slots from 1 in order, e.g. function F(a,
// b: Integer; s: string): Real gives a 1, b 2, s 3 and nslots 4 before any locals.
TRoutine *TCompiler::routineFromHeading(const TRoutineDecl &h, TScope *scope, int level)
{
    // Kept in a unique pointer until the end, so a heading that fails is freed and never reaches
    // program->routines.
    auto r = std::make_unique<TRoutine>();
    r->name = h.name;
    r->pos = h.pos;
    r->level = level;
    if (h.isFunction) {
        r->result = resolveType(*h.resultType, scope);
        if (!r->result)
            return nullptr;
        if (needsStorage(r->result))
            r->initSlots.push_back({0, r->result});
    }
    int slot = 1;
    for (const auto &group : h.params) {
        const TType *t = resolveType(*group.type, scope);
        if (!t)
            return nullptr;
        TValue def;
        bool hasDefault = false;
        if (group.defaultValue) {
            const TType *dt = nullptr;
            if (!evalConst(*group.defaultValue, def, dt))
                return nullptr;
            if (!Assignable(t, dt)) {
                Error(group.defaultValue->pos, QStringLiteral("Type mismatch"));
                return nullptr;
            }
            // Defaults are stored in the parameter's own representation: an integer default for a
            // real parameter becomes a double, and a Char default for a string becomes a
            // one-character string.
            if (t->kind == TKind::Real && dt->kind == TKind::Integer)
                def.d = double(def.i);
            if (t->kind == TKind::String && dt->kind == TKind::Char)
                def.s = QString(QChar(char16_t(def.i)));
            hasDefault = true;
        }
        for (const QString &n : group.names) {
            TParam p;
            p.name = n;
            p.mode = group.mode;
            p.type = t;
            p.hasDefault = hasDefault;
            // Every name of a group shares the same default value and mode.
            p.defaultValue = def;
            p.slot = slot++;
            r->params.push_back(p);
        }
    }
    // Locals declared later raise nslots further through newSlot.
    r->nslots = slot;
    program->routines.push_back(std::move(r));
    return program->routines.back().get();
}

// Declarations are handled in order, so each sees only the ones before it; a fault skips that
// declaration and the rest go on.
void TCompiler::compileDecls(TDecls &decls, TScope *scope, TRoutine *owner)
{
    (void)owner;
    for (auto &d : decls.items) {
        switch (d.kind) {
        case TDecl::Const: {
            auto &c = *d.constDecl;
            TValue v;
            const TType *t = nullptr;
            if (!evalConst(*c.value, v, t))
                break;
            if (c.type) {
                const TType *declared = resolveType(*c.type, scope);
                if (!declared)
                    break;
                TExpr e = Constant(t, v, c.pos);
                // A typed constant is converted exactly as an assignment would be, with Store run
                // once on an empty context, so an integer too wide for a narrower declared type is
                // wrapped by WrapOrdinal.
                if (!Convertible(e, declared, c.value->pos))
                    break;
                TValue stored;
                TCtx none;
                Store(declared, e)(none, stored);
                v = stored;
                t = declared;
            }
            TSymbol s;
            s.kind = TSymbol::Const;
            s.type = t;
            s.value = v;
            s.pos = c.pos;
            if (!scope->Add(c.name, s))
                Error(c.pos, QStringLiteral("Identifier redeclared: '%1'").arg(c.name));
            break;
        }
        case TDecl::Type: {
            auto &td = *d.typeDecl;
            const TType *t = resolveType(*td.type, scope, td.name);
            if (!t)
                break;
            TSymbol s;
            s.kind = TSymbol::Type;
            s.type = t;
            if (!scope->Add(td.name, s))
                Error(td.pos, QStringLiteral("Identifier redeclared: '%1'").arg(td.name));
            break;
        }
        case TDecl::Var: {
            auto &vd = *d.varDecl;
            const TType *t = resolveType(*vd.type, scope);
            if (!t)
                break;
            for (int k = 0; k < vd.names.size(); ++k) {
                TSymbol s;
                s.kind = TSymbol::Var;
                s.type = t;
                s.level = m_level;
                // Each name of the group gets its own slot, even when it is then refused as a
                // duplicate.
                s.slot = newSlot(t);
                s.pos = vd.positions[size_t(k)];
                if (!scope->Add(vd.names[k], s))
                    Error(s.pos, QStringLiteral("Identifier redeclared: '%1'").arg(vd.names[k]));
                // The initializer must be constant and is evaluated again for every name; only
                // globals keep the value, in globalValues, while locals are refused.
                if (vd.init) {
                    TValue v;
                    const TType *it = nullptr;
                    if (!evalConst(*vd.init, v, it))
                        continue;
                    TExpr e = Constant(it, v, vd.init->pos);
                    if (!Convertible(e, t, vd.init->pos))
                        continue;
                    TValue stored;
                    TCtx none;
                    Store(t, e)(none, stored);
                    if (m_level == 0)
                        program->globalValues.push_back({s.slot, stored});
                    else
                        Error(vd.init->pos, QStringLiteral("Cannot initialize local variables"));
                }
            }
            break;
        }
        case TDecl::Routine:
            compileRoutine(*d.routine, scope);
            break;
        }
    }
}

void TCompiler::compileRoutine(TRoutineDecl &decl, TScope *scope)
{
    TRoutine *r = nullptr;
    // Only this scope is searched, so a routine may hide a name from an outer scope.
    const TSymbol *existing = scope->FindLocal(decl.name);
    if (existing) {
        // The name may already exist only as a forward heading not yet defined, and only when this
        // declaration is the body; the forward heading's parameters are then reused.
        if (existing->kind == TSymbol::Routine && existing->routine->forward &&
            !existing->routine->defined && !decl.isForward) {
            r = existing->routine;
        } else {
            Error(decl.pos, QStringLiteral("Identifier redeclared: '%1'").arg(decl.name));
            return;
        }
    } else {
        // The routine sits one level below the code that declares it, e.g. a routine in the main
        // program gets level 1.
        r = routineFromHeading(decl, scope, m_level + 1);
        if (!r)
            return;
        TSymbol s;
        s.kind = TSymbol::Routine;
        s.routine = r;
        s.type = r->result;
        s.pos = decl.pos;
        scope->Add(decl.name, s);
    }
    // A forward heading only marks the routine; CompileProgram reports those whose body never
    // comes.
    if (decl.isForward) {
        r->forward = true;
        return;
    }
    r->defined = true;

    TScope local;
    local.parent = scope;
    local.level = m_level + 1;
    local.routine = r;
    for (const TParam &p : r->params) {
        TSymbol s;
        s.kind = TSymbol::Var;
        s.type = p.type;
        s.level = r->level;
        s.slot = p.slot;
        // Var and out parameters hold references that addrOfVar resolves; const parameters refuse
        // assignment.
        s.byRef = p.mode == TParamMode::Var || p.mode == TParamMode::Out;
        s.readOnly = p.mode == TParamMode::Const;
        if (!local.Add(p.name, s))
            Error(decl.pos, QStringLiteral("Identifier redeclared: '%1'").arg(p.name));
    }
    // Result names slot 0, where routineFromHeading reserved the function value.
    if (r->result) {
        TSymbol s;
        s.kind = TSymbol::Var;
        s.type = r->result;
        s.level = r->level;
        s.slot = 0;
        local.Add(QStringLiteral("Result"), s);
    }
    // Saved and restored so the caller's scope, routine and level hold again after the body, for
    // nested routines and the main block alike.
    TRoutine *savedRoutine = m_routine;
    TScope *savedScope = m_scope;
    const int savedLevel = m_level;
    m_routine = r;
    m_scope = &local;
    m_level = r->level;
    // Declarations come before the body, so local slots and nested routines exist when statements
    // refer to them.
    compileDecls(*decl.decls, &local, r);
    r->body = block(*decl.body);
    m_routine = savedRoutine;
    m_scope = savedScope;
    m_level = savedLevel;
    // Nested routines keep pointers into this scope only while compiling.
}

void TCompiler::CompileProgram(TProgram &prog)
{
    // The main block runs at level 0 with no routine, so its variables are globals.
    m_scope = &m_global;
    m_level = 0;
    m_routine = nullptr;
    compileDecls(prog.decls, &m_global, nullptr);
    // Runs after all declarations, over every routine in the program, nested ones included.
    for (const auto &r : program->routines)
        if (r->forward && !r->defined)
            Error(r->pos,
                  QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(r->name));
    // The main block is compiled only after this check.
    program->main = block(*prog.body);
}

} // namespace kscript
