/*
 * TNvSwitch turns command-line arguments into action runs. EnterList and RemoveList keep a table
 * of each action's Switch text. On the first activation, ProcessCommandLine parses every argument
 * into a TActionEx entry through Parse and Lookup, and ExecuteEntries then runs the entries in
 * argument order. A prefix of +, - or / checks, clears or toggles a check action, and any other
 * action receives the text after "=". QuitRequested, set while parsing, closes the main window
 * once the run ends.
 */
#include "uNvSwitch.h"

#include "uActionList.h"
#include "uRunStatus.h"
#include "uScriptAction.h"

#include <QCoreApplication>
#include <QUrl>

#include <exception>

TNvSwitch::TNvSwitch(QObject *owner) : QObject(owner) {}

TNvSwitch::~TNvSwitch()
{
    m_entries.Clear();
}

void TNvSwitch::EnterList(const TCustomNvActionList &list)
{
    // No duplicate check: when two actions share a Switch, Lookup takes the one entered first.
    for (TCustomAbstractAction *action : list.Actions())
        m_table.append({action->Switch, action});
}

void TNvSwitch::RemoveList(const TCustomNvActionList &list)
{
    // Only entries whose action is still alive and in the list are dropped. An entry whose action
    // has gone stays, and Lookup skips it.
    m_table.removeIf([&list](const auto &entry) {
        return entry.second && list.Actions().contains(entry.second.data());
    });
}

void TNvSwitch::ApplicationActivated()
{
    // Later activations only report OnActivate, so the command line runs once per process.
    if (m_processed) {
        if (OnActivate)
            OnActivate(this);
        return;
    }
    // Set before processing because ExecuteEntries pumps events, and an activation delivered
    // meanwhile must not start a second run.
    m_processed = true;
    try {
        ProcessCommandLine();
    } catch (const std::exception &e) {
        // An action failed: the rest of the command line is not run.
        TRunStatus::ReportFailure(QStringLiteral("kadrex: command line stopped: %1")
                                      .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        TRunStatus::ReportFailure(
            QStringLiteral("kadrex: command line stopped by a failing action"));
    }
}

void TNvSwitch::ProcessCommandLine()
{
    if (OnActivate)
        OnActivate(this);
    m_entries.Clear();
    // m_arguments, when given, replaces the real arguments; otherwise the program name is dropped.
    const QStringList arguments = m_arguments ? *m_arguments : QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        // A null entry (quit, an empty switch table, or no DefaultAction) is left out.
        if (auto entry = Parse(argument))
            m_entries.push_back(std::move(entry));
    }
    if (!m_entries.empty()) {
        ExecuteEntries();
    } else {
        if (OnNoCommandLine)
            OnNoCommandLine(this);
        // "kadrex /quit" alone makes no entry, yet must still close: a batch
        // run must never be left waiting.
        if (QuitRequested && OnCloseMainWindow)
            OnCloseMainWindow();
    }
    // Entries are cleared after the run so none of them outlives it.
    m_entries.Clear();
}

namespace {

// A file manager hands over what the user picked as an absolute path or, for
// "%U", as a file URI; neither is a switch. A switch name never holds a "/",
// so "/home/me/a.avi" is a path while "/o=/home/me/a.avi" stays a switch.
bool IsPathArgument(const QString &argument)
{
    // Trace: "/home/me/a.avi" has no "=", so indexOf gives -1, left(-1) keeps the whole text, and
    // after the first character "home/me/a.avi" holds a slash, so it is a path.
    return argument.left(argument.indexOf(QLatin1Char('='))).mid(1).contains(QLatin1Char('/'));
}

QString PathOf(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return argument;
    const QUrl url(argument);
    // A URI that is not a local file is passed on unchanged as the value.
    return url.isLocalFile() ? url.toLocalFile() : argument;
}

} // namespace

std::unique_ptr<TActionEx> TNvSwitch::Parse(const QString &argument)
{
    auto entry = std::make_unique<TActionEx>();
    QString name;
    // An empty argument gives a null QChar, so it becomes a Bare entry with an empty value and
    // goes to DefaultAction.
    const QChar first = argument.isEmpty() ? QChar() : argument.front();
    const bool prefixed =
        first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('/');
    if (prefixed && !IsPathArgument(argument)) {
        entry->kind = first == QLatin1Char('+')   ? TActionEx::Plus
                      : first == QLatin1Char('-') ? TActionEx::Minus
                                                  : TActionEx::Slash;
        const int equals = argument.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            // Trace: "+Loop=on" gives kind Plus, name "Loop", then "loop", and value "on". "-Loop"
            // gives kind Minus, name "loop" and an empty value.
            name = argument.mid(1, equals - 1);
            entry->value = argument.mid(equals + 1);
        } else {
            name = argument.mid(1);
        }
        name = name.toLower();
    } else {
        entry->kind = TActionEx::Bare;
        entry->value = PathOf(argument);
    }
    // A Bare entry keeps an empty name, so Lookup sends it to DefaultAction.
    entry->action = Lookup(name);
    if (!entry->action)
        return nullptr;
    return entry;
}

TCustomAbstractAction *TNvSwitch::Lookup(const QString &name)
{
    // With no table even "quit" is not seen, and nothing gets queued.
    if (m_table.isEmpty())
        return nullptr;
    if (name.isEmpty())
        return DefaultAction;
    // Only the lowercased name is compared here. It is safe because Parse has already lowered
    // every prefixed name.
    if (name == QLatin1String("quit")) {
        QuitRequested = true;
        return nullptr;
    }
    for (const auto &[text, action] : std::as_const(m_table)) {
        if (action && text.compare(name, Qt::CaseInsensitive) == 0)
            return action;
    }
    // An unknown switch also falls to DefaultAction, which then receives that switch's value.
    return DefaultAction;
}

void TNvSwitch::ExecuteEntries()
{
    // finish runs on both the normal and the throwing path, so a requested quit still closes and
    // m_executing is cleared. It runs before the rethrow reaches ApplicationActivated's report. A
    // throw stops the remaining entries.
    m_executing = true;
    const auto finish = [this] {
        if (QuitRequested && OnCloseMainWindow)
            OnCloseMainWindow();
        m_executing = false;
    };
    try {
        for (const auto &entry : m_entries) {
            // Events are pumped around each entry so that the window updates between them.
            // Disabled actions are skipped.
            QCoreApplication::processEvents();
            if (entry->action && entry->action->isEnabled())
                ExecuteEntry(*entry);
            QCoreApplication::processEvents();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TNvSwitch::ExecuteEntry(const TActionEx &entry)
{
    // For a check action the prefix decides and any "=" value is ignored. A Bare argument leaves
    // it unchanged.
    if (auto *check = qobject_cast<TCheckAction *>(entry.action.data())) {
        switch (entry.kind) {
        case TActionEx::Plus:
            check->SetChecked(true);
            break;
        case TActionEx::Minus:
            check->SetChecked(false);
            break;
        case TActionEx::Slash:
            check->Toggle();
            break;
        case TActionEx::Bare:
            break;
        }
        return;
    }
    // Any other action takes the value text whatever its prefix was.
    entry.action->SetValueFromText(entry.value);
}
