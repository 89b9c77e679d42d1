/*
 * Builds the host-facing script engine. Compile makes a fresh TCompiler, runs the host's OnCompile
 * hook while the Add* calls are accepted, then tokenizes, preprocesses, parses and compiles the
 * script, turning the sorted diagnostics into TScriptMessage entries. The compiled program is kept
 * only when no message is an error; Execute runs it on a freshly built globals array and catches
 * run errors into a text. Host routines reach the script through THostCall, which shows a call's
 * registers as QVariant values and collects results, write-backs and raised errors for the wrapper
 * lambda to report. A shared atomic flag lets RequestStop end a running script.
 */
#include "uScriptEngine.h"

#include "uScriptCompiler.h"
#include "uScriptGraphics.h"
#include "uScriptPreprocessor.h"
#include "uScriptVariant.h"

#include <QFileInfo>

#include <algorithm>

using namespace kscript;

QString TScriptMessage::ToString() const
{
    // Indexed by kind, so the order must match TScriptMessage::Kind.
    static const char *const kinds[] = {"Error", "Warning", "Hint"};
    const QString where = row > 0 ? QStringLiteral("(%1:%2)").arg(row).arg(col) : QString();
    // Example: file "inc.pas", row 4, col 29 gives "[Error] inc.pas (4:29): text"; with no file
    // and row 0 the place is empty.
    const QString place = file.isEmpty() ? where : file + QLatin1Char(' ') + where;
    return QStringLiteral("[%1] %2: %3").arg(QLatin1String(kinds[kind]), place, text);
}

namespace {

// One call of a host routine: the regs of the call seen as variants.
class THostCall : public TScriptCall
{
public:
    // Holds only references: the object lives inside one call of the wrapper lambda, while the
    // routine and its registers are valid.
    THostCall(const TRoutine &r, TValue *regs) : m_r(r), m_slots(regs) {}

    int Count() const override { return int(m_r.params.size()); }

    QVariant Arg(int index) const override
    {
        // An index outside the declared parameters gives an invalid QVariant instead of failing.
        if (index < 0 || index >= Count())
            return QVariant();
        const TParam &p = m_r.params[size_t(index)];
        return ToVariant(*slot(p), p.type);
    }

    void SetArg(int index, const QVariant &value) override
    {
        if (index < 0 || index >= Count())
            return;
        const TParam &p = m_r.params[size_t(index)];
        if (p.mode != TParamMode::Var && p.mode != TParamMode::Out)
            return; // a value parameter is the routine's own copy
        TValue v;
        // A failed conversion only records the fault; the wrapper reports it after the host
        // routine returns, and a later failing write replaces it.
        if (!FromVariant(value, p.type, v)) {
            m_fault = QStringLiteral("Host routine '%1' wrote a value that is not a %2 to '%3'")
                          .arg(m_r.name, TypeName(p.type), p.name);
            return;
        }
        *slot(p) = v;
    }

    void SetResult(const QVariant &value) override
    {
        // The value is converted to the result type only after the routine returns; the last call
        // wins.
        m_result = value;
        m_hasResult = true;
    }

    void Raise(const QString &message) override
    {
        // Only the first message is kept, and the routine keeps running until it returns on its
        // own.
        if (!m_raised) {
            m_raised = true;
            m_message = message;
        }
    }

    bool m_raised = false;
    QString m_message;
    QString m_fault;
    QVariant m_result;
    bool m_hasResult = false;

private:
    TValue *slot(const TParam &p) const
    {
        TValue &s = m_slots[p.slot];
        // A var or out slot holds a reference, which RefOf follows to the caller's variable; a
        // value slot is used as it is.
        return p.mode == TParamMode::Var || p.mode == TParamMode::Out ? RefOf(s) : &s;
    }

    const TRoutine &m_r;
    TValue *m_slots;
};

QString placeText(const TPos &pos, const QStringList &files)
{
    const QString where = QStringLiteral("(%1:%2)").arg(pos.row).arg(pos.col);
    // File index 0 is the main script, so only included files get a name before the position.
    if (pos.file <= 0 || pos.file >= files.size())
        return where;
    return QFileInfo(files[pos.file]).fileName() + QLatin1Char(' ') + where;
}

} // namespace

struct TScriptEngine::TImpl {
    std::unique_ptr<TCompiler> compiler; // owns the types the program refers to
    std::unique_ptr<TCompiled> program;
    QList<TScriptMessage> messages;
    QString execError;
    // True only while OnCompile runs; every Add* call checks it.
    bool compiling = false;
    std::atomic<bool> stop{false};
};

TScriptEngine::TScriptEngine() : d(std::make_unique<TImpl>()) {}

TScriptEngine::~TScriptEngine() = default;

bool TScriptEngine::AddFunction(const QString &declaration, TScriptRoutine routine)
{
    if (!d->compiling || !routine)
        return false;
    auto shared = std::make_shared<TScriptRoutine>(std::move(routine));
    TRoutine *self = nullptr;
    TRoutine **selfRef = new TRoutine *(nullptr);
    std::shared_ptr<TRoutine *> holder(selfRef);
    self = d->compiler->DeclareRoutineGet(
        declaration,
        [shared, holder](TCtx &c, TValue *regs, const TPos &pos) {
            const TRoutine &r = **holder;
            THostCall call(r, regs);
            try {
                (*shared)(call);
            } catch (const std::bad_alloc &) {
                ThrowRunError(c, QStringLiteral("Out of memory"), pos);
            } catch (const std::exception &e) {
                ThrowRunError(c, QString::fromLocal8Bit(e.what()), pos);
            }
            // Checked after the routine returns, in this order: a Raise, then a bad var/out write,
            // then the result conversion.
            if (call.m_raised)
                ThrowRunError(c, call.m_message, pos);
            if (!call.m_fault.isEmpty())
                ThrowRunError(c, call.m_fault, pos);
            // Only a function that called SetResult writes regs[0], the result slot; otherwise it
            // is left as it was.
            if (r.result && call.m_hasResult && !FromVariant(call.m_result, r.result, regs[0]))
                ThrowRunError(c,
                              QStringLiteral("Host routine '%1' returned a value that is not a %2")
                                  .arg(r.name, TypeName(r.result)),
                              pos);
        },
        d->compiler->HostScope());
    // Null when the declaration is rejected; the wrapper is then never called.
    if (!self)
        return false;
    *holder = self;
    return true;
}

bool TScriptEngine::AddConstant(const QString &name, const QString &typeName, const QVariant &value)
{
    if (!d->compiling)
        return false;
    const TType *t = d->compiler->FindType(typeName);
    TValue v;
    // Fails on an unknown type name or a value that does not convert to it.
    if (!t || !FromVariant(value, t, v))
        return false;
    return d->compiler->DeclareConstantOfType(name, t, v);
}

bool TScriptEngine::AddType(const QString &name, const QString &typeText)
{
    return d->compiling && d->compiler->DeclareType(name, typeText);
}

bool TScriptEngine::AddStandardGraphics()
{
    return d->compiling && DeclareStandardGraphics(*d->compiler);
}

bool TScriptEngine::Compile()
{
    d->messages.clear();
    d->program.reset();
    // A new compiler each time drops every earlier host declaration, so the host must declare them
    // again in OnCompile.
    d->compiler = std::make_unique<TCompiler>();
    TCompiler &cc = *d->compiler;
    d->compiling = true;
    if (OnCompile)
        OnCompile(*this);
    d->compiling = false;

    std::vector<TLexError> lexErrors;
    std::vector<TToken> tokens = Tokenize(Script, 0, lexErrors);
    for (const auto &e : lexErrors)
        cc.diags.push_back({TDiag::Error, e.pos, e.text});
    TSourceSet sources;
    sources.files << FileName;
    // sources.files starts with FileName at index 0; the positions of included files index into
    // the same list.
    tokens = Preprocess(std::move(tokens), UsePreProcessor, sources, cc.diags);
    TParser parser(std::move(tokens), cc.diags);
    std::unique_ptr<TProgram> prog = parser.ParseProgram();
    const bool syntaxOk = std::none_of(cc.diags.begin(), cc.diags.end(),
                                       [](const TDiag &x) { return x.kind == TDiag::Error; });
    // Compiling despite syntax errors when the parser produced a body still reports the semantic
    // diagnostics; the program is discarded below anyway.
    if (syntaxOk || prog->body)
        cc.CompileProgram(*prog);
    cc.program->files = sources.files;

    // Sorted by file, row and column; the stable sort keeps messages at one position in the order
    // they were made.
    std::stable_sort(cc.diags.begin(), cc.diags.end(), [](const TDiag &a, const TDiag &b) {
        return std::tie(a.pos.file, a.pos.row, a.pos.col) <
               std::tie(b.pos.file, b.pos.row, b.pos.col);
    });
    bool ok = true;
    for (const auto &x : cc.diags) {
        TScriptMessage m;
        // Relies on TDiag's kinds having the same ordinals as TScriptMessage::Kind.
        m.kind = TScriptMessage::Kind(int(x.kind));
        m.row = x.pos.row;
        m.col = x.pos.col;
        if (x.pos.file > 0 && x.pos.file < sources.files.size())
            m.file = QFileInfo(sources.files[x.pos.file]).fileName();
        m.text = x.text;
        d->messages << m;
        // Only errors fail the compile; warnings and hints do not.
        ok = ok && x.kind != TDiag::Error;
    }
    if (ok)
        d->program = std::move(cc.program);
    return ok;
}

const QList<TScriptMessage> &TScriptEngine::CompilerMessages() const
{
    return d->messages;
}

bool TScriptEngine::Execute()
{
    d->execError.clear();
    if (!d->program) {
        d->execError = QStringLiteral("The script is not compiled");
        return false;
    }
    // Cleared per run, so a stop requested before Execute has no effect on it.
    d->stop.store(false);
    const TCompiled &prog = *d->program;
    TCtx c;
    c.stop = &d->stop;
    c.stackLimit = NativeStackLimit();
    try {
        // Globals start as the default of their type, then declared values overwrite their slots;
        // the vector lives until main returns.
        std::vector<TValue> globals(size_t(prog.nglobals));
        for (const auto &[slot, type] : prog.initGlobals)
            globals[size_t(slot)] = DefaultValue(type);
        for (const auto &[slot, value] : prog.globalValues)
            globals[size_t(slot)] = value;
        c.globals = globals.data();
        prog.main(c);
    } catch (const TRunError &e) {
        // For example "Division by zero at (4:29)" followed by the calling routines.
        d->execError = e.message + QStringLiteral(" at ") + placeText(e.pos, prog.files) + e.trace;
    } catch (const std::bad_alloc &) {
        d->execError = QStringLiteral("Out of memory");
    }
    return d->execError.isEmpty();
}

QString TScriptEngine::ExecErrorText() const
{
    return d->execError;
}

void TScriptEngine::RequestStop()
{
    d->stop.store(true);
}
