/*
 * Scope lookup and the typing rules used while checking a script. Names are lower-cased before
 * every hash access, so symbols match without regard to case; Find walks the parent chain, so an
 * inner scope hides an outer one. TTypeStore hands out pointers to the types it creates. SameType
 * compares the shapes of two types, Assignable applies the looser assignment rule, IntegerResult
 * picks the width of an integer operation, and TypeName builds the text of a type.
 */
#include "uScriptChecker.h"

namespace kscript {

const TSymbol *TScope::FindLocal(const QString &name) const
{
    auto it = symbols.constFind(name.toLower());
    // The pointer into the hash stays valid only while this scope's table is not changed.
    return it == symbols.constEnd() ? nullptr : &it.value();
}

const TSymbol *TScope::Find(const QString &name) const
{
    const QString key = name.toLower();
    for (const TScope *s = this; s; s = s->parent) {
        auto it = s->symbols.constFind(key);
        if (it != s->symbols.constEnd())
            return &it.value();
    }
    return nullptr;
}

bool TScope::Add(const QString &name, const TSymbol &symbol)
{
    const QString key = name.toLower();
    // Duplicates compare in lower case, so "X" after "x" is refused and the first symbol is kept.
    if (symbols.contains(key))
        return false;
    symbols.insert(key, symbol);
    return true;
}

TType *TTypeStore::New(TKind kind, const QString &name)
{
    // A deque does not move earlier elements when it grows, so every pointer returned stays valid
    // for the store's life.
    m_types.emplace_back();
    TType *t = &m_types.back();
    t->kind = kind;
    t->name = name;
    return t;
}

static const TType *ordinalRoot(const TType *t)
{
    // Follows base links to the type that has none; enumeration types are compared by that root.
    while (t->base)
        t = t->base;
    return t;
}

bool SameType(const TType *a, const TType *b)
{
    if (a == b)
        return true;
    if (a->kind != b->kind)
        return false;
    switch (a->kind) {
    case TKind::Integer:
        // Integer types match by width and signedness alone, even when their names differ.
        return a->bits == b->bits && a->isSigned == b->isSigned;
    case TKind::Boolean:
    case TKind::Char:
    case TKind::Real:
    case TKind::String:
        return true;
    case TKind::Enum:
        return ordinalRoot(a) == ordinalRoot(b);
    case TKind::DynArray:
    case TKind::Set:
        return SameType(a->elem, b->elem);
    case TKind::StaticArray:
        // Bounds must match too: array[0..9] and array[1..10] differ.
        return a->lo == b->lo && a->hi == b->hi && SameType(a->elem, b->elem);
    case TKind::Class:
        return a->cls == b->cls;
    default:
        return false;
    }
}

bool Assignable(const TType *to, const TType *from)
{
    if (!to || !from)
        return true; // a fault already reported
    switch (to->kind) {
    case TKind::Integer:
        return from->kind == TKind::Integer;
    case TKind::Real:
        // Integers widen to Real; a Real never goes into an Integer.
        return from->kind == TKind::Real || from->kind == TKind::Integer;
    case TKind::String:
        return from->kind == TKind::String || from->kind == TKind::Char;
    case TKind::Char:
    case TKind::Boolean:
        return from->kind == to->kind;
    case TKind::Enum:
        return from->kind == TKind::Enum && ordinalRoot(from) == ordinalRoot(to);
    case TKind::Set:
        // A set whose element type is missing or Void is accepted into any set type.
        return from->kind == TKind::Set &&
               (!from->elem || !to->elem || from->elem->kind == TKind::Void ||
                Assignable(to->elem, from->elem));
    case TKind::DynArray:
        return (from->kind == TKind::DynArray && SameType(to->elem, from->elem)) ||
               from->kind == TKind::Nil;
    case TKind::Class:
        return from->kind == TKind::Nil || (from->kind == TKind::Class && from->cls == to->cls);
    case TKind::Record:
    case TKind::StaticArray:
        // SameType has no Record case, so a record is assignable only from the very same type
        // object.
        return SameType(to, from) || (to->kind == TKind::Record && to == from);
    default:
        return false;
    }
}

const TType *IntegerResult(const TType *a, const TType *b)
{
    const auto &bt = Builtins();
    // Any 64-bit operand gives Int64. Cardinal with Cardinal stays Cardinal, and Cardinal with a
    // signed 32-bit type gives Int64. Every other pair gives Integer.
    if (a->bits == 64 || b->bits == 64)
        return &bt.Int64;
    const bool aUnsigned32 = !a->isSigned && a->bits == 32;
    const bool bUnsigned32 = !b->isSigned && b->bits == 32;
    if (aUnsigned32 && bUnsigned32)
        return &bt.Cardinal;
    if (aUnsigned32 || bUnsigned32)
        return &bt.Int64;
    return &bt.Integer;
}

QString TypeName(const TType *t)
{
    if (!t)
        return QStringLiteral("?");
    // A named type prints its name. Anonymous ones are spelled from their structure, e.g.
    // "array[1..3] of Integer".
    if (!t->name.isEmpty())
        return t->name;
    switch (t->kind) {
    case TKind::DynArray:
        return QStringLiteral("array of %1").arg(TypeName(t->elem));
    case TKind::StaticArray:
        return QStringLiteral("array[%1..%2] of %3").arg(t->lo).arg(t->hi).arg(TypeName(t->elem));
    case TKind::Set:
        return QStringLiteral("set of %1").arg(TypeName(t->elem));
    case TKind::Record:
        return QStringLiteral("record");
    default:
        return QStringLiteral("?");
    }
}

} // namespace kscript
