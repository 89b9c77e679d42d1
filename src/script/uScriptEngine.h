#pragma once
// The script engine as its host sees it: a script text, a compile hook in
// which the host declares routines, constants and types, Compile with its
// messages, Execute with the text of the last run error, and a stop request.
//
// Values cross the boundary as QVariant:
//   integers of every size, enumerations, TColor  -> qint64 (ordinal value)
//   Boolean                                       -> bool
//   Double, Single, Extended, TDateTime           -> double
//   string / widestring, Char                     -> QString
//   records (TPoint, TRect...)                    -> QVariantList of the fields in order
//   static and dynamic arrays                     -> QVariantList of the elements
//   sets                                          -> QVariantList of the members' ordinals
// A host routine may return any of these; the engine converts it to the
// declared result type (a value that does not convert is a run-time error).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct TScriptMessage {
    enum Kind { Error, Warning, Hint };
    Kind kind = Error;
    int row = 0; // 1-based; 0 when the message has no position
    int col = 0;
    QString file; // empty for the main text, else the included file's name
    QString text; // in plain words: "Unknown identifier 'b'"

    // "[Error] (row:col): text" (with "file" before the position for an
    // included file).
    QString ToString() const;
};

// One call of a host routine, as the script made it.
class TScriptCall
{
public:
    virtual ~TScriptCall() = default;
    virtual int Count() const = 0;
    virtual QVariant Arg(int index) const = 0;
    // Writes a var or out parameter back into the caller's variable.
    virtual void SetArg(int index, const QVariant &value) = 0;
    virtual void SetResult(const QVariant &value) = 0;
    // Ends the routine with a run-time error of the script (catchable by
    // try ... except, E.Message is message).
    virtual void Raise(const QString &message) = 0;
};

using TScriptRoutine = std::function<void(TScriptCall &call)>;

class TScriptEngine
{
public:
    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine &) = delete;
    TScriptEngine &operator=(const TScriptEngine &) = delete;

    QStringList Script;           // the script text, one line per entry
    QString FileName;             // the file the text came from ({$I} is relative to it)
    bool UsePreProcessor = false; // {$I}, {$DEFINE}, {$IFDEF}... are honoured
    bool DebugInfo = false;

    // Called once per compile, before the script is compiled: the only time
    // the Add* declarations below are accepted.
    std::function<void(TScriptEngine &engine)> OnCompile;

    // "procedure Name(a: Integer; var b: widestring);" or "function ...: T;"
    // bound to routine. False when the text does not parse, names an unknown
    // type, or the name is already declared; the compile goes on.
    bool AddFunction(const QString &declaration, TScriptRoutine routine);
    // A constant of the named type (Integer, Longint, widestring, Double...).
    bool AddConstant(const QString &name, const QString &typeName, const QVariant &value);
    // type name = typeText; ("(a, b)", "record x, y: Longint; end;", "set of T", "LongInt").
    bool AddType(const QString &name, const QString &typeText);
    // The standard graphics declarations: TFont, TPen, TBrush (Create, Free,
    // their properties), TCanvas, TGraphic, TBitmap, TFontStyle(s), the cl
    // colour constants.
    bool AddStandardGraphics();

    bool Compile();
    const QList<TScriptMessage> &CompilerMessages() const;

    bool Execute();
    // "Division by zero at (4:29)", with the calling routines; empty after
    // a run that succeeded.
    QString ExecErrorText() const;

    // Thread-safe: the running script stops with a run-time error at its
    // next loop turn or call.
    void RequestStop();

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
