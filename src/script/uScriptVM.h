#pragma once
// The run time: frames of typed regs, the control flow state, run-time
// errors with their positions and the calling routines, the stop request and
// the native stack guard.

#include "uScriptAst.h"
#include "uScriptTypes.h"

#include <atomic>
#include <functional>
#include <memory>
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

// The regs of the running calls, reused from call to call. Chunks never
// move: frames, var parameters and static links point into them. Every slot
// above the top is a default TValue, so a call's regs start out cleared.
class TSlotStack
{
public:
    struct TMark {
        TValue *top, *end;
        size_t chunk;
    };
    TValue *Push(int n, TMark &mark)
    {
        mark = {m_top, m_end, m_chunk};
        if (m_end - m_top < n)
            nextChunk(size_t(n));
        TValue *regs = m_top;
        m_top += n;
        return regs;
    }
    // Clears the regs of the call that ends and returns to the caller's top.
    void Pop(TValue *regs, int n, const TMark &mark)
    {
        for (TValue *v = regs, *e = regs + n; v != e; ++v) {
            v->i = 0;
            v->d = 0;
            if (!v->s.isNull())
                v->s = QString();
            if (v->p)
                v->p.reset();
        }
        m_top = mark.top;
        m_end = mark.end;
        m_chunk = mark.chunk;
    }

private:
    void nextChunk(size_t n);
    std::vector<std::pair<std::unique_ptr<TValue[]>, size_t>> m_chunks;
    TValue *m_top = nullptr, *m_end = nullptr;
    size_t m_chunk = 0; // the index of the chunk after the current one
};

struct TCtx {
    TValue *globals = nullptr;
    TFrame *frame = nullptr;
    TFlow flow = TFlow::Normal;
    const std::atomic<bool> *stop = nullptr;
    const char *stackLimit = nullptr; // lowest native stack address we may reach
    TSlotStack regStack;
    TComposite *owner = nullptr;         // the composite holding the last element address
    const TRunError *handling = nullptr; // the error of the innermost except block
};

[[noreturn]] void ThrowRunError(TCtx &c, const QString &message, const TPos &pos);

// Called at every loop turn and call.
inline void CheckStop(TCtx &c, const TPos &pos)
{
    if (c.stop && c.stop->load(std::memory_order_relaxed))
        ThrowRunError(c, QStringLiteral("Script stopped"), pos);
}

[[noreturn]] void ThrowStackOverflow(TCtx &c, const TPos &pos);
inline void CheckStack(TCtx &c, const TPos &pos)
{
    if (static_cast<const char *>(__builtin_frame_address(0)) < c.stackLimit)
        ThrowStackOverflow(c, pos);
}

// A script is untrusted: a string or an array longer than these is the
// script's allocation failure ("Out of memory"), not the host's.
inline constexpr int64_t kMaxStringLength = int64_t(1) << 25;
inline constexpr int64_t kMaxArrayLength = int64_t(1) << 23;
inline void CheckLength(TCtx &c, int64_t n, int64_t max, const TPos &pos)
{
    if (n > max)
        ThrowRunError(c, QStringLiteral("Out of memory"), pos);
}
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

void AddToTrace(TRunError &e, const TRoutine &r, const TPos &callPos);

// The frame of the enclosing routine: none for a routine of the program, the
// frame of the routine it is declared in for a nested one.
inline TFrame *StaticLink(TCtx &c, int calleeLevel, int callerLevel)
{
    if (calleeLevel <= 1)
        return nullptr;
    TFrame *f = c.frame;
    for (int k = callerLevel; k > calleeLevel - 1 && f; --k)
        f = f->up;
    return f;
}

// Runs the routine's body in a fresh frame whose regs the caller filled.
// callerLevel: the nesting level of the code that calls (0 the main block).
// Inline: it is the heart of every call of a script routine.
inline void EnterRoutine(TCtx &c, const TRoutine &r, TValue *regs, const TPos &callPos,
                         int callerLevel)
{
    CheckStop(c, callPos);
    CheckStack(c, callPos);
    for (const auto &[slot, type] : r.initSlots)
        regs[size_t(slot)] = DefaultValue(type);
    struct TFrameGuard {
        TCtx &c;
        TFrame frame;
        TFrame *saved;
        ~TFrameGuard() { c.frame = saved; }
    } guard{c, {regs, StaticLink(c, r.level, callerLevel)}, c.frame};
    c.frame = &guard.frame;
    try {
        r.body(c);
    } catch (TRunError &e) {
        AddToTrace(e, r, callPos);
        throw;
    }
    c.flow = TFlow::Normal;
}

} // namespace kscript
