#pragma once
// The run time: frames of typed regs, the control flow state, run-time
// errors with their positions and the calling routines, the stop request and
// the native stack guard.

#include "uScriptAst.h"
#include "uScriptTypes.h"

#include <atomic>
#include <functional>
#include <vector>

namespace kscript {

enum class TFlow : uint8_t { Normal, Break, Continue, Exit };

struct TFrame {
    TValue *regs = nullptr;
    TFrame *up = nullptr; // the frame of the enclosing routine (static link)
};

// A run-time error of the script; try ... except catches it.
struct TRunError {
    QString message;
    TPos pos;
    QString trace; // " in F called at (r:c)..." of the routines it unwound
};

struct TCallRecord {
    const QString *name;
    TPos pos;
};

struct TCtx {
    TValue *globals = nullptr;
    TFrame *frame = nullptr;
    TFlow flow = TFlow::Normal;
    const std::atomic<bool> *stop = nullptr;
    const char *stackLimit = nullptr; // lowest native stack address we may reach
    std::vector<TCallRecord> calls;
    TComposite *owner = nullptr;         // the composite holding the last element address
    const TRunError *handling = nullptr; // the error of the innermost except block
    int stopTick = 0;
};

[[noreturn]] void ThrowRunError(TCtx &c, const QString &message, const TPos &pos);

// Called at every loop turn and call.
inline void CheckStop(TCtx &c, const TPos &pos)
{
    if (c.stop && c.stop->load(std::memory_order_relaxed))
        ThrowRunError(c, QStringLiteral("Script stopped"), pos);
}

void CheckStack(TCtx &c, const TPos &pos);
// The native stack address below which a script must stop recursing.
const char *NativeStackLimit();

inline TValue *RefOf(const TValue &slot)
{
    return reinterpret_cast<TValue *>(slot.i);
}

using TFnI = std::function<int64_t(TCtx &)>;
using TFnR = std::function<double(TCtx &)>;
using TFnS = std::function<QString(TCtx &)>;
using TFnV = std::function<TValue(TCtx &)>;
using TFnA = std::function<TValue *(TCtx &)>;
using TFnX = std::function<void(TCtx &)>;

// Host and standard routines get the regs of their call: 0 the result,
// then the arguments; a var argument's slot holds the address of the variable.
using TNativeFn = std::function<void(TCtx &, TValue *regs, const TPos &pos)>;

struct TParam {
    QString name;
    TParamMode mode = TParamMode::Value;
    const TType *type = nullptr;
    bool hasDefault = false;
    TValue defaultValue;
    int slot = 0;
};

struct TRoutine {
    QString name;
    TPos pos;
    std::vector<TParam> params;
    const TType *result = nullptr; // null for a procedure
    int level = 1;                 // 1 for a routine of the program, deeper when nested
    int nslots = 1;
    std::vector<std::pair<int, const TType *>> initSlots; // locals that need storage
    TFnX body;
    TNativeFn native;
    bool defined = false;
    bool forward = false;
};

struct TCompiled {
    std::vector<std::unique_ptr<TRoutine>> routines;
    int nglobals = 0;
    std::vector<std::pair<int, const TType *>> initGlobals;
    std::vector<std::pair<int, TValue>> globalValues; // initialised variables
    TFnX main;
    QStringList files;
};

// Runs the routine's body in a fresh frame whose regs the caller filled.
// callerLevel: the nesting level of the code that calls (0 the main block).
void EnterRoutine(TCtx &c, const TRoutine &r, std::vector<TValue> &regs, const TPos &callPos,
                  int callerLevel);

} // namespace kscript
