#pragma once
// The script host: the script engine with the program's own declarations
// (file and timing helpers, constants, types, graphics), then, through the
// compile chain of TScriptHost, every action list attached to it. Compile and
// Execute leave their report in Messages.
//
// The helpers that touch the user interface (showmessage, processmessages)
// go through callbacks the window sets; without them a message is one line
// on standard output and events are handled by the event loop directly.

#include "uScriptHelpers.h"
#include "uScriptHost.h"

#include "script/uScriptEngine.h"

#include <QStringList>

#include <functional>

class TNvScript : public TScriptHost
{
    Q_OBJECT
public:
    explicit TNvScript(QObject *owner = nullptr);
    ~TNvScript() override;

    // The script text, one line per entry.
    QStringList &Script() { return m_engine.Script; }
    void SetFileName(const QString &file) { m_engine.FileName = file; }

    // The report of the last compile or run.
    const QStringList &Messages() const { return m_messages; }
    // The engine's messages of the last compile, with their positions.
    const QList<TScriptMessage> &CompilerMessages() const { return m_engine.CompilerMessages(); }
    bool Compiled() const { return m_compiled; }
    bool Running() const { return m_running; }

    void Compile();
    void Execute();
    // The running script stops with a run-time error when it next calls a
    // routine or turns a loop (Esc while it handles events).
    void RequestStop() { m_engine.RequestStop(); }

    bool DeclareProcedure(const QString &declaration, TProcedure proc) override;

    // Run at the end of the host's own declarations, before the action lists.
    std::function<void(TNvScript *sender)> OnDeclare;
    std::function<void(const QString &text)> OnShowMessage;
    std::function<void()> OnProcessMessages;

    static constexpr const char *kCompiled = "*** Compilation succeeded ***";
    static constexpr const char *kCompileFailed = "### Compilation Failed";
    static constexpr const char *kNotReady = "### Compilation not Ready";
    static constexpr const char *kExecuted = "*** Succesfully Executed ***";
    static constexpr const char *kExecuteFailed = "### Error while executing: ";

private:
    void DeclareOwn(TScriptEngine &engine);
    void DeclareHelpers(TScriptEngine &engine);
    void ProcessMessages();
    void Sleep(qint64 milliseconds);

    TScriptEngine m_engine;
    QStringList m_messages;
    bool m_compiled = false;
    bool m_running = false;
    scripthelpers::TFileSearch m_search;
};
