#pragma once
// Scopes, symbols and the typing rules of the language: which types a value
// may be assigned to, the result type of arithmetic, the types a compile
// creates.

#include "uScriptVM.h"

#include <QHash>

#include <deque>

namespace kscript {

struct TSymbol {
    enum Kind { Var, Const, Type, Routine, WithField } kind = Var;
    const TType *type = nullptr;
    // Var: the routine level it belongs to (0 global), its slot, and whether
    // the slot holds the address of the variable (var, out and const record params).
    int level = 0;
    int slot = 0;
    bool byRef = false;
    bool readOnly = false; // const parameters, for-loop variables are not
    TValue value;          // Const
    TRoutine *routine = nullptr;
    int fieldIndex = 0; // WithField: the field of the record whose address is in slot
    TPos pos;
};

struct TScope {
    TScope *parent = nullptr;
    QHash<QString, TSymbol> symbols; // keys in lower case
    int level = 0;
    TRoutine *routine = nullptr; // the routine whose body this scope is

    const TSymbol *Find(const QString &name) const;
    const TSymbol *FindLocal(const QString &name) const;
    // False when the name is taken in this scope.
    bool Add(const QString &name, const TSymbol &symbol);
};

// Owns the types that a compile creates (records, arrays, enumerations...).
class TTypeStore
{
public:
    TType *New(TKind kind, const QString &name = QString());

private:
    std::deque<TType> m_types;
};

// Can a value of type from be stored in a variable of type to?
bool Assignable(const TType *to, const TType *from);
// Types of the same shape (param of var, array elements of equal types).
bool SameType(const TType *a, const TType *b);
// The integer type of an arithmetic result of two integer types.
const TType *IntegerResult(const TType *a, const TType *b);
QString TypeName(const TType *t);

} // namespace kscript
