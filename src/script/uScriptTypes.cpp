/*
 * Implements the type helpers declared in the header: case-insensitive field lookup, cutting
 * integers to their storage width, deep copies and default values, and the table of predefined
 * types. DefaultValue and CloneValue recurse through record fields and static array elements, so
 * nested records and arrays get storage of their own. The predefined types are built once, on the
 * first call of Builtins.
 */
#include "uScriptTypes.h"

namespace kscript {

// Linear search; the first case-insensitive match wins, and -1 means no such field.
int TType::FieldIndex(const QString &fieldName) const
{
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(k);
    return -1;
}

int64_t WrapOrdinal(const TType *type, int64_t v)
{
    // Any nonzero value becomes 1; Char keeps only its low 16 bits.
    if (type->kind == TKind::Boolean)
        return v != 0;
    if (type->kind == TKind::Char)
        return uint16_t(v);
    // Example: signed 8 bits turns 200 into -56, and unsigned 16 bits turns -1 into 65535; 64-bit
    // values pass unchanged.
    switch (type->bits) {
    case 8:
        return type->isSigned ? int64_t(int8_t(v)) : int64_t(uint8_t(v));
    case 16:
        return type->isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
    case 32:
        return type->isSigned ? int64_t(int32_t(v)) : int64_t(uint32_t(v));
    default:
        return v;
    }
}

TValue CloneValue(const TValue &v, const TType *type)
{
    // Other kinds, and a value without storage, come back sharing their composite.
    if ((type->kind != TKind::Record && type->kind != TKind::StaticArray) || !v.p)
        return v;
    TValue copy;
    copy.p = std::make_shared<TComposite>();
    copy.p->items.reserve(v.p->items.size());
    for (size_t k = 0; k < v.p->items.size(); ++k) {
        // Item k of a record takes the type of field k; every array element takes elem.
        const TType *t = type->kind == TKind::Record ? type->fields[k].type : type->elem;
        copy.p->items.push_back(CloneValue(v.p->items[k], t));
    }
    return copy;
}

TValue DefaultValue(const TType *type)
{
    TValue v;
    if (type->kind == TKind::Record) {
        v.p = std::make_shared<TComposite>();
        for (const auto &f : type->fields)
            v.p->items.push_back(DefaultValue(f.type));
    } else if (type->kind == TKind::StaticArray) {
        v.p = std::make_shared<TComposite>();
        // resize copies one default into every slot, so composite elements would share a single
        // TComposite until the loop below clones each.
        v.p->items.resize(size_t(type->Count()), DefaultValue(type->elem));
        if (type->elem->kind == TKind::Record || type->elem->kind == TKind::StaticArray)
            for (auto &item : v.p->items)
                item = CloneValue(item, type->elem);
    } else if (type->kind == TKind::Set) {
        v.p = std::make_shared<TComposite>();
    }
    return v;
}

static void setInt(TType &t, const char *name, int bits, bool isSigned)
{
    t.kind = TKind::Integer;
    t.name = QLatin1String(name);
    t.bits = bits;
    t.isSigned = isSigned;
    if (bits == 64) {
        // UInt64 still gets INT64_MAX as hi, since the bounds are int64_t.
        t.lo = isSigned ? INT64_MIN : 0;
        t.hi = INT64_MAX;
    } else {
        // Example: 8 bits gives -128..127 when signed, 0..255 when not.
        t.lo = isSigned ? -(int64_t(1) << (bits - 1)) : 0;
        t.hi = isSigned ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
    }
}

TBuiltinTypes::TBuiltinTypes()
{
    setInt(Integer, "Integer", 32, true);
    setInt(Cardinal, "Cardinal", 32, false);
    setInt(Int64, "Int64", 64, true);
    setInt(UInt64, "UInt64", 64, false);
    setInt(Byte, "Byte", 8, false);
    setInt(Word, "Word", 16, false);
    setInt(SmallInt, "SmallInt", 16, true);
    setInt(ShortInt, "ShortInt", 8, true);
    setInt(Color, "TColor", 32, true);
    Boolean.kind = TKind::Boolean;
    Boolean.name = QStringLiteral("Boolean");
    Boolean.bits = 8;
    Boolean.lo = 0;
    Boolean.hi = 1;
    Char.kind = TKind::Char;
    Char.name = QStringLiteral("Char");
    Char.bits = 16;
    Char.isSigned = false;
    Char.lo = 0;
    Char.hi = 65535;
    Real.kind = TKind::Real;
    Real.name = QStringLiteral("Double");
    // Single and DateTime copy every field of Real, then take their own names.
    Single = Real;
    Single.name = QStringLiteral("Single");
    DateTime = Real;
    DateTime.name = QStringLiteral("TDateTime");
    String.kind = TKind::String;
    String.name = QStringLiteral("string");
    Nil.kind = TKind::Nil;
    Nil.name = QStringLiteral("nil");
    Void.name = QStringLiteral("void");
}

const TBuiltinTypes &Builtins()
{
    static const TBuiltinTypes types;
    return types;
}

} // namespace kscript
