#pragma once
// The syntax tree the parser builds and the checker and compiler walk.

#include "uScriptLexer.h"

#include <memory>
#include <vector>

namespace kscript {

enum class TNodeKind {
    // Expressions
    IntLit,
    RealLit,
    StrLit,
    Nil,
    Name,    // text
    Field,   // a[0] . text
    Index,   // a[0] [ a[1..] ]
    Call,    // a[0] ( a[1..] ), hasParens
    Unary,   // op a[0]
    Binary,  // a[0] op a[1]
    SetCtor, // [ a... ], ranges as Range nodes
    Range,   // a[0] .. a[1]
    // Type texts
    TypeName,   // text
    TypeEnum,   // names
    TypeRange,  // a[0] .. a[1]
    TypeSet,    // set of a[0]
    TypeArray,  // a[0..n-2] index types (empty: dynamic), a[n-1] element
    TypeRecord, // a: FieldGroup (names, a[0] type)
    TypeClassRef,
    FieldGroup,
    // Statements
    Empty,
    Assign,   // a[0] := a[1]
    ExprStmt, // a[0] (a call)
    Block,    // a...
    If,       // a[0] cond, a[1] then, a[2] else (may be null)
    Case,     // a[0] selector, a[1..] CaseArm, elseBody
    CaseArm,  // a[0..n-2] labels (values or Range), a[n-1] statement
    For,      // a[0] variable, a[1] from, a[2] to, a[3] body, downto
    While,    // a[0] cond, a[1] body
    Repeat,   // a[0..n-2] body, a[n-1] cond
    Break,
    Continue,
    With,       // a[0..n-2] records, a[n-1] body
    TryExcept,  // a[0] Block, a[1..] OnArm, elseBody (the plain handler or else)
    OnArm,      // text variable (may be empty), typeName, a[0] statement
    TryFinally, // a[0] Block, a[1] Block
    Raise,      // a[0] or none
};

struct TNode;
using TNodePtr = std::unique_ptr<TNode>;

struct TNode {
    TNodeKind kind;
    TPos pos;
    QString text;
    QString op; // operators in lower case: "+", "div", "not"...
    int64_t i = 0;
    double d = 0;
    bool flag = false; // Call: written with parentheses; For: downto
    QStringList names; // TypeEnum, FieldGroup
    QString typeName;  // OnArm
    std::vector<TNodePtr> a;
    TNodePtr elseBody; // Case, TryExcept

    TNode(TNodeKind k, TPos p) : kind(k), pos(p) {}
};

enum class TParamMode { Value, Const, Var, Out };

struct TParamDecl {
    TParamMode mode = TParamMode::Value;
    QStringList names;
    std::vector<TPos> positions;
    TNodePtr type; // null: untyped (not supported, reported)
    TNodePtr defaultValue;
};

struct TDecls;

struct TRoutineDecl {
    TPos pos;
    QString name;
    bool isFunction = false;
    std::vector<TParamDecl> params;
    TNodePtr resultType;
    bool isForward = false;
    std::unique_ptr<TDecls> decls; // null for a forward declaration
    TNodePtr body;
};

struct TConstDecl {
    TPos pos;
    QString name;
    TNodePtr type; // typed constant, may be null
    TNodePtr value;
};

struct TTypeDecl {
    TPos pos;
    QString name;
    TNodePtr type;
};

struct TVarDecl {
    QStringList names;
    std::vector<TPos> positions;
    TNodePtr type;
    TNodePtr init; // "var x: Integer = 5;"
};

// One declaration section item, kept in source order.
struct TDecl {
    enum Kind { Const, Type, Var, Routine } kind;
    std::unique_ptr<TConstDecl> constDecl;
    std::unique_ptr<TTypeDecl> typeDecl;
    std::unique_ptr<TVarDecl> varDecl;
    std::unique_ptr<TRoutineDecl> routine;
};

struct TDecls {
    std::vector<TDecl> items;
};

struct TProgram {
    TDecls decls;
    TNodePtr body;
    TPos endPos;
};

} // namespace kscript
