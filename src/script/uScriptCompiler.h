#pragma once
// Turns the checked syntax tree into closures over typed regs: every
// expression becomes a function of the run-time context that returns an
// integer, a real, a string or a composite value, so that no dynamic type
// test sits in the hot path.

#include "uScriptChecker.h"
#include "uScriptParser.h"

namespace kscript {

// A compiled expression: exactly one of i, r, s, v is set, after its type
// (ordinals in i, reals in r, strings in s, the rest in v); addr when it
// names storage.
struct TExpr {
    const TType *type = nullptr; // null: a fault already reported
    TFnI i;
    TFnR r;
    TFnS s;
    TFnV v;
    TFnA addr;
    bool readOnly = false;
    bool isConst = false;
    TValue constValue;
    const TType *typeRef = nullptr; // the expression names a type
    TFnX exec;                      // a procedure call: no value
    TPos pos;
    bool Ok() const { return type != nullptr || typeRef != nullptr || exec != nullptr; }
};

// A class of objects the script can create or receive: properties with a
// getter and a setter, methods with the object in slot 1.
struct TClassInfo {
    QString name;
    TClassInfo *parent = nullptr;
    std::function<std::unique_ptr<TNativeObject>()> create;
    struct TProperty {
        const TType *type = nullptr;
        TNativeFn get; // regs: 0 result, 1 object
        TNativeFn set; // regs: 1 object, 2 value
    };
    QHash<QString, TProperty> properties; // keys in lower case
    QHash<QString, TRoutine *> methods;   // keys in lower case; slot 1 the object
    bool isException = false;
};

class TCompiler
{
public:
    TCompiler();
    ~TCompiler();

    std::vector<TDiag> diags;
    std::unique_ptr<TCompiled> program = std::make_unique<TCompiled>();

    // Declarations of the host, in its own scope between the standard one and
    // the program's.
    bool DeclareRoutine(const QString &heading, TNativeFn fn, TScope *scope = nullptr);
    TRoutine *DeclareRoutineGet(const QString &heading, TNativeFn fn, TScope *scope);
    bool DeclareConstant(const QString &name, const QString &typeName, const TValue &value,
                         TScope *scope = nullptr);
    bool DeclareConstantOfType(const QString &name, const TType *type, const TValue &value,
                               TScope *scope = nullptr);
    bool DeclareType(const QString &name, const QString &typeText, TScope *scope = nullptr);
    bool DeclareTypeObject(const QString &name, const TType *type, TScope *scope = nullptr);
    TClassInfo *NewClass(const QString &name, TClassInfo *parent);
    const TType *FindType(const QString &name) const;
    TScope *HostScope() { return &m_host; }
    TScope *StdScope() { return &m_std; }
    TTypeStore &Types() { return m_types; }
    bool IsTaken(const QString &name) const;

    void CompileProgram(TProgram &prog);

    // Used by the standard library's special routines.
    TExpr Expr(const TNode &n);
    void Error(const TPos &pos, const QString &text);
    TFnI AsInt(const TExpr &e);
    TFnR AsReal(const TExpr &e);
    TFnS AsStr(const TExpr &e);
    TFnV AsValue(const TExpr &e);
    // A conversion of e to the type, or a reported "Type mismatch".
    bool Convertible(const TExpr &e, const TType *to, const TPos &pos);
    std::function<void(TCtx &, TValue &)> Store(const TType *to, const TExpr &e);
    TExpr Constant(const TType *type, const TValue &v, const TPos &pos);
    TExpr Ordinal(const TType *type, TFnI f, const TPos &pos);
    TExpr Real(TFnR f, const TPos &pos);
    TExpr Str(TFnS f, const TPos &pos);
    TExpr Composite(const TType *type, TFnV f, const TPos &pos);
    TExpr FromValue(const TType *type, TFnV f, const TPos &pos);
    TExpr Fold(TExpr e);
    TClassInfo *ExceptionClass() const { return m_exception; }
    const TType *ExceptionType() const { return m_exceptionType; }
    const TType *OpenArrayType() const { return m_openArray; }

private:
    struct TLoopInfo;

    void declareStandard();
    const TType *resolveType(const TNode &n, TScope *scope, const QString &name = QString());
    bool evalConst(const TNode &n, TValue &out, const TType *&type);
    TRoutine *routineFromHeading(const TRoutineDecl &h, TScope *scope, int level);

    void compileDecls(TDecls &decls, TScope *scope, TRoutine *owner);
    void compileRoutine(TRoutineDecl &decl, TScope *scope);
    int newSlot(const TType *type);
    TExpr varExpr(const TSymbol &sym, const TPos &pos);
    TFnA addrOfVar(const TSymbol &sym);

    TExpr nameExpr(const TNode &n, bool asCallTarget);
    TExpr fieldExpr(const TNode &n);
    TExpr indexExpr(const TNode &n);
    TExpr callExpr(const TNode &n);
    TExpr unaryExpr(const TNode &n);
    TExpr binaryExpr(const TNode &n);
    TExpr compareExpr(const TNode &n, const TExpr &l, const TExpr &r);
    TExpr setCtorExpr(const TNode &n, const TType *elemHint);
    TExpr callRoutine(TRoutine *r, const std::vector<const TNode *> &args, const TPos &pos,
                      const TExpr *self);
    TExpr castExpr(const TType *to, const TNode &arg, const TPos &pos);
    bool specialCall(const QString &name, const std::vector<const TNode *> &args, const TPos &pos,
                     TExpr &out);
    TExpr methodCall(const TNode &n, const TNode &field, const std::vector<const TNode *> &args);

    TFnX stmt(const TNode &n);
    TFnX block(const TNode &n);
    TFnX assignStmt(const TNode &n);
    TFnX forStmt(const TNode &n);
    TFnX caseStmt(const TNode &n);
    TFnX withStmt(const TNode &n);
    TFnX tryExceptStmt(const TNode &n);
    TFnX exitStmt(const std::vector<const TNode *> &args, const TPos &pos);

    TTypeStore m_types;
    TScope m_std, m_host, m_global;
    TScope *m_scope = nullptr;
    TRoutine *m_routine = nullptr; // the routine being compiled, null for the main block
    int m_level = 0;
    int m_loopDepth = 0;
    int m_exceptDepth = 0;
    bool m_quiet = false; // host declarations: faults make the declaration fail
    bool m_quietFailed = false;
    std::vector<std::unique_ptr<TClassInfo>> m_classes;
    TClassInfo *m_exception = nullptr;
    const TType *m_exceptionType = nullptr;
    const TType *m_openArray = nullptr;
    friend void DeclareStandardLibrary(TCompiler &);
    friend bool CompileStandardCall(TCompiler &, const QString &,
                                    const std::vector<const TNode *> &, const TPos &, TExpr &);
};

// The standard library: routines declared from their headings, and the
// routines whose arguments no heading can say (Length, Inc, Format...).
void DeclareStandardLibrary(TCompiler &compiler);
bool CompileStandardCall(TCompiler &compiler, const QString &lowerName,
                         const std::vector<const TNode *> &args, const TPos &pos, TExpr &out);

// FormatDateTime, over the program's one date-time format language.
void DeclareFormatDateTime(TCompiler &compiler);

// Texts of values for Format and FloatToStr.
QString FloatToText(double v);

} // namespace kscript
