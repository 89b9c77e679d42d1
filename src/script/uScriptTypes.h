#pragma once
// The run-time values and the types of the script language.
//
// Every value sits in one TValue: ordinals (integers, Boolean, Char,
// enumerations) in i, reals in d, strings in s, and the composite values
// (records, arrays, sets, objects) behind p. Records and static arrays are
// values (copied on assignment), dynamic arrays and objects are shared, sets
// are never changed in place.

#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace kscript {

struct TComposite;
struct TNativeObject;

struct TValue {
    int64_t i = 0;
    double d = 0;
    QString s;
    std::shared_ptr<TComposite> p;
};

struct TComposite : std::enable_shared_from_this<TComposite> {
    std::vector<TValue> items;          // record fields, array elements
    std::bitset<256> bits;              // set members
    std::unique_ptr<TNativeObject> obj; // an object of an imported class
};

// An object of an imported class (TFont...), owned by its TComposite.
struct TNativeObject {
    virtual ~TNativeObject() = default;
};

enum class TKind {
    Void,
    Integer, // every integer size, signed or not
    Boolean,
    Char,
    Enum,
    Real,
    String,
    Record,
    StaticArray,
    DynArray,
    Set,
    Class,
    Nil,
};

struct TClassInfo;

struct TType {
    TKind kind = TKind::Void;
    QString name;
    // Ordinals: bounds and storage (bits 8, 16, 32, 64; isSigned).
    int bits = 32;
    bool isSigned = true;
    int64_t lo = 0, hi = 0;
    const TType *base = nullptr; // subrange and enum: the ordinal it restricts
    QStringList enumNames;
    // Records.
    struct TField {
        QString name;
        const TType *type;
    };
    std::vector<TField> fields;
    // Arrays: element type; static arrays also their index type and bounds
    // (lo, hi above).
    const TType *elem = nullptr;
    const TType *index = nullptr;
    // Sets: element type (elem). Classes:
    TClassInfo *cls = nullptr;

    bool IsOrdinal() const
    {
        return kind == TKind::Integer || kind == TKind::Boolean || kind == TKind::Char ||
               kind == TKind::Enum;
    }
    bool IsNumeric() const { return kind == TKind::Integer || kind == TKind::Real; }
    bool IsStringLike() const { return kind == TKind::String || kind == TKind::Char; }
    int FieldIndex(const QString &fieldName) const;
    int64_t Count() const { return hi - lo + 1; }
};

// Cuts an integer to the storage of its type, as the hardware does.
int64_t WrapOrdinal(const TType *type, int64_t v);

// A copy of a value that shares nothing changeable with the original
// (records and static arrays); dynamic arrays, sets, objects stay shared.
TValue CloneValue(const TValue &v, const TType *type);
// The initial value of a variable of the type (records and static arrays
// get their storage).
TValue DefaultValue(const TType *type);

// The predefined types, shared by every compile.
struct TBuiltinTypes {
    TType Void, Integer, Cardinal, Int64, UInt64, Byte, Word, SmallInt, ShortInt, Boolean, Char,
        Real, Single, String, DateTime, Color, Nil, PointerLike;
    TBuiltinTypes();
};
const TBuiltinTypes &Builtins();

} // namespace kscript
