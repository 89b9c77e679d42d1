/*
 * Converts script values to and from QVariant, steered by the kind in the type descriptor.
 * ToVariant turns scalars into the matching QVariant type. It turns records, arrays and sets into
 * QVariantLists, recursing through field and element types. FromVariant does the reverse: it first
 * checks the variant's type id, then converts composites item by item and returns false on the
 * first item that does not fit.
 */
#include "uScriptVariant.h"

#include <QVariantList>

namespace kscript {

// A record yields one entry per declared field even when the value has no storage (v.p null); each
// such entry is the field type's default value. An array without storage gives an empty list. A
// set lists the ordinals of its set bits in ascending order, so bits 3 and 10 give [3, 10]. Any
// other kind gives an invalid QVariant.
QVariant ToVariant(const TValue &v, const TType *type)
{
    switch (type->kind) {
    case TKind::Integer:
    case TKind::Enum:
        return QVariant(qint64(v.i));
    case TKind::Boolean:
        return QVariant(v.i != 0);
    case TKind::Char:
        // A char is held as a UTF-16 code unit in i and comes out as a one-character string.
        return QVariant(QString(QChar(char16_t(v.i))));
    case TKind::Real:
        return QVariant(v.d);
    case TKind::String:
        return QVariant(v.s);
    case TKind::Record: {
        QVariantList list;
        for (size_t k = 0; k < type->fields.size(); ++k)
            list << ToVariant(v.p ? v.p->items[k] : DefaultValue(type->fields[k].type),
                              type->fields[k].type);
        return list;
    }
    case TKind::StaticArray:
    case TKind::DynArray: {
        QVariantList list;
        if (v.p)
            for (const auto &item : v.p->items)
                list << ToVariant(item, type->elem);
        return list;
    }
    case TKind::Set: {
        QVariantList list;
        if (v.p)
            for (size_t k = 0; k < 256; ++k)
                if (v.p->bits[k])
                    list << QVariant(qint64(k));
        return list;
    }
    default:
        return QVariant();
    }
}

// Bool counts as a number here, so a boolean variant passes the numeric checks of the integer,
// enum and real cases below; strings do not.
static bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool FromVariant(const QVariant &in, const TType *type, TValue &out)
{
    // Fields that the chosen case does not set keep their zero value.
    out = TValue{};
    if (!in.isValid()) { // nothing given: the type's empty value
        out = DefaultValue(type);
        return true;
    }
    bool ok = true;
    switch (type->kind) {
    case TKind::Integer:
    case TKind::Enum:
        // Integers and enums take numbers or strings; a string that does not parse as an integer
        // sets ok to false. Double and Float are refused even when their value is whole, so 3.0
        // fails where 3 passes.
        if (!isNumber(in) && in.typeId() != QMetaType::QString)
            return false;
        if (in.typeId() == QMetaType::Double || in.typeId() == QMetaType::Float)
            return false;
        out.i = WrapOrdinal(type, in.typeId() == QMetaType::ULongLong ? qint64(in.toULongLong(&ok))
                                                                      : in.toLongLong(&ok));
        return ok;
    case TKind::Boolean:
        // Any numeric variant other than Double is accepted, and toBool makes every nonzero value
        // 1, so 2 becomes 1.
        if (!isNumber(in) || in.typeId() == QMetaType::Double)
            return false;
        out.i = in.toBool();
        return true;
    case TKind::Char:
        // A char accepts only a string of exactly one UTF-16 unit, or a QChar; "ab", "" and
        // numbers are refused.
        if (in.typeId() == QMetaType::QString) {
            const QString s = in.toString();
            if (s.size() != 1)
                return false;
            out.i = s[0].unicode();
            return true;
        }
        if (in.typeId() == QMetaType::QChar) {
            out.i = in.toChar().unicode();
            return true;
        }
        return false;
    case TKind::Real:
        if (!isNumber(in))
            return false;
        out.d = in.toDouble(&ok);
        return ok;
    case TKind::String:
        // Lists are refused outright. Anything else that QVariant can turn into a string is taken,
        // so the number 5 becomes "5".
        if (in.typeId() == QMetaType::QVariantList || !in.canConvert<QString>())
            return false;
        out.s = in.toString();
        return true;
    case TKind::Record: {
        if (in.typeId() != QMetaType::QVariantList)
            return false;
        const QVariantList list = in.toList();
        // The list needs exactly one item per field, in field order. Each item is converted with
        // its own field's type.
        if (size_t(list.size()) != type->fields.size())
            return false;
        out.p = std::make_shared<TComposite>();
        for (size_t k = 0; k < type->fields.size(); ++k) {
            TValue f;
            if (!FromVariant(list[qsizetype(k)], type->fields[k].type, f))
                return false;
            out.p->items.push_back(f);
        }
        return true;
    }
    case TKind::StaticArray:
    case TKind::DynArray: {
        if (in.typeId() != QMetaType::QVariantList)
            return false;
        const QVariantList list = in.toList();
        // Only static arrays need exactly Count() items. An empty list leaves out.p null, which is
        // the same storage ToVariant reads back as an empty list.
        if (type->kind == TKind::StaticArray && list.size() != type->Count())
            return false;
        if (list.isEmpty())
            return true;
        out.p = std::make_shared<TComposite>();
        for (const QVariant &item : list) {
            TValue e;
            if (!FromVariant(item, type->elem, e))
                return false;
            out.p->items.push_back(e);
        }
        return true;
    }
    case TKind::Set: {
        if (in.typeId() != QMetaType::QVariantList)
            return false;
        out.p = std::make_shared<TComposite>();
        for (const QVariant &item : in.toList()) {
            const qint64 k = item.toLongLong(&ok);
            // Each item must be an integer within the element type's lo..hi and within 0..255, the
            // bit range. Duplicates set the same bit again, so [3, 3, 7] gives bits 3 and 7.
            if (!ok || k < type->elem->lo || k > type->elem->hi || k < 0 || k > 255)
                return false;
            out.p->bits.set(size_t(k));
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace kscript
