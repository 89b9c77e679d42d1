/*
 * Implements the script host. The constructor routes the engine's compile hook to DeclareOwn,
 * which declares the file helpers, constants, types and standard graphics, then calls OnDeclare,
 * then OnCompile. Compile and Execute each clear Messages and end it with one status line. Execute
 * refuses to run until a compile has succeeded. The script routines sleep and processmessages pump
 * events through ProcessMessages, so the window stays responsive and can request a stop.
 */
#include "uNvScript.h"
#include "uNvScriptTypes.h"

#include "uScriptAction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

using scripthelpers::TFileSearch;

QString text(TScriptCall &call, int i)
{
    return call.Arg(i).toString();
}

} // namespace

TNvScript::TNvScript(QObject *owner) : TScriptHost(owner)
{
    m_engine.UsePreProcessor = true;
    m_engine.DebugInfo = false;
    MacroNesting = false;
    // The engine is a member, so the hook cannot outlive the host it captures.
    m_engine.OnCompile = [this](TScriptEngine &engine) { DeclareOwn(engine); };
}

TNvScript::~TNvScript() = default;

// The order is fixed: helpers, constants, types and graphics, then OnDeclare, then the attached
// action lists.
void TNvScript::DeclareOwn(TScriptEngine &engine)
{
    DeclareHelpers(engine);
    for (const nvscript::TConstDef &c : nvscript::kConstants)
        engine.AddConstant(QLatin1String(c.name), QLatin1String(c.type), c.value);
    for (const nvscript::TTypeDef &t : nvscript::kTypes)
        engine.AddType(QLatin1String(t.name), QLatin1String(t.text));
    engine.AddStandardGraphics();
    if (OnDeclare)
        OnDeclare(this);
    // The attached action lists, in the order they attached.
    if (OnCompile)
        OnCompile(this);
}

// Binds each declaration text to a lambda. findfirst, findnext and findclose share m_search, so a
// script is expected to call them in that order.
void TNvScript::DeclareHelpers(TScriptEngine &engine)
{
    using namespace scripthelpers;
    const auto add = [&engine](const char *declaration, TScriptRoutine routine) {
        engine.AddFunction(QLatin1String(declaration), std::move(routine));
    };
    add("function findfirst(dossier:widestring;masque:widestring):widestring;",
        [this](TScriptCall &c) { c.SetResult(m_search.First(text(c, 0), text(c, 1))); });
    add("function findnext:widestring;", [this](TScriptCall &c) { c.SetResult(m_search.Next()); });
    add("procedure findclose;", [this](TScriptCall &) { m_search.Close(); });
    // Without OnShowMessage, the text goes to standard output as one flushed line.
    add("procedure showmessage(z:string);", [this](TScriptCall &c) {
        if (OnShowMessage) {
            OnShowMessage(text(c, 0));
            return;
        }
        std::fprintf(stdout, "%s\n", qPrintable(text(c, 0)));
        std::fflush(stdout);
    });
    add("procedure sleep(milli:Cardinal);",
        [this](TScriptCall &c) { Sleep(c.Arg(0).toLongLong()); });
    add("procedure processmessages;", [this](TScriptCall &) { ProcessMessages(); });
    // A failure raises a script run-time error. renamefile below ignores its outcome.
    add("procedure forcedirectories(dir:widestring);", [](TScriptCall &c) {
        if (!ForceDirectories(text(c, 0)))
            c.Raise(QStringLiteral("Unable to create directory"));
    });
    add("function changefileext(fichier:widestring;ext:widestring):widestring;",
        [](TScriptCall &c) { c.SetResult(ChangeFileExt(text(c, 0), text(c, 1))); });
    add("function deletefiletorecyclebin(fichier:widestring):Boolean;",
        [](TScriptCall &c) { c.SetResult(DeleteFileToTrash(text(c, 0))); });
    add("procedure renamefile(oldfile,newname:widestring);",
        [](TScriptCall &c) { RenameFile(text(c, 0), text(c, 1)); });
    add("function extractfilename(fichier:widestring):widestring;",
        [](TScriptCall &c) { c.SetResult(ExtractFileName(text(c, 0))); });
    add("function extractfilepath(fichier:widestring):widestring;",
        [](TScriptCall &c) { c.SetResult(ExtractFilePath(text(c, 0))); });
    add("function extractfileext(fichier:widestring):widestring;",
        [](TScriptCall &c) { c.SetResult(ExtractFileExt(text(c, 0))); });
}

// Wraps a TProcedure that takes a plain list of arguments. Arguments are copied in call order, and
// no result is set.
bool TNvScript::DeclareProcedure(const QString &declaration, TProcedure proc)
{
    return m_engine.AddFunction(declaration, [proc = std::move(proc)](TScriptCall &call) {
        QVariantList args;
        args.reserve(call.Count());
        for (int i = 0; i < call.Count(); ++i)
            args << call.Arg(i);
        proc(args);
    });
}

void TNvScript::Compile()
{
    // Preprocessing is switched on again before each compile.
    m_engine.UsePreProcessor = true;
    m_messages.clear();
    m_compiled = m_engine.Compile();
    for (const TScriptMessage &message : m_engine.CompilerMessages())
        m_messages << message.ToString();
    // Example: a failed compile with two engine messages leaves three lines, ending with
    // kCompileFailed.
    m_messages << QLatin1String(m_compiled ? kCompiled : kCompileFailed);
}

void TNvScript::Execute()
{
    m_messages.clear();
    if (!m_compiled) {
        m_messages << QLatin1String(kNotReady);
        return;
    }
    // m_running stays true for the whole run, including event handling inside sleep and
    // processmessages.
    m_running = true;
    const bool done = m_engine.Execute();
    m_running = false;
    // A failure line is kExecuteFailed followed by the engine's error text.
    m_messages << (done ? QLatin1String(kExecuted)
                        : QLatin1String(kExecuteFailed) + m_engine.ExecErrorText());
}

void TNvScript::ProcessMessages()
{
    if (OnProcessMessages)
        OnProcessMessages();
    else
        QCoreApplication::processEvents();
}

// The window keeps handling its events while the script sleeps, so that Esc
// can stop a script that waits.
void TNvScript::Sleep(qint64 milliseconds)
{
    // Sleeps in steps of at most 10 ms, handling events before each step. The remaining time is
    // recomputed from the clock, so time spent handling events counts too. Example: 25 ms with no
    // event time gives steps of 10, 10 and 5. A zero or negative wait handles no events.
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = milliseconds; left > 0; left = milliseconds - clock.elapsed()) {
        ProcessMessages();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
    }
}
