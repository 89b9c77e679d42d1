/*
 * The base action and its two value-less kinds are built here. TCustomAbstractAction handles
 * unique naming, hint, shortcut and image display, list membership and macro line recording.
 * TNopeAction runs a command, and TCheckAction keeps a checked state of its own. A menu click goes
 * from triggered to DoExecute, where the prepare hooks may veto, and then to Apply or SetChecked.
 * Those record one macro line, if recording is live, before the handlers run. Scripts reach the
 * same paths through procedures declared in RegisterInScript.
 */
#include "uScriptAction.h"

#include "uActionImpl.h"
#include "uActionList.h"
#include "uScriptHost.h"

#include <QPointer>

using namespace actionimpl;

// Null while no macro is being recorded.
QStringList *MacroTarget = nullptr;
bool MacroNesting = false;
std::function<void(const QString &line)> MacroLineAdded;

bool MacroRecordingLive()
{
    // While MacroNesting is set, actions triggered from inside another action's handlers record
    // nothing.
    return MacroTarget && !MacroNesting;
}

namespace {

// The form, frame or window an action is named in: the nearest window up the
// owner chain, else an object marked as a naming scope, else the topmost owner.
QObject *namingOwner(QObject *start)
{
    QObject *top = start;
    // top follows the chain upward, so with no window or scope the last ancestor reached is
    // returned. A null start returns null.
    for (QObject *o = start; o; o = o->parent()) {
        // A top-level widget (the core sees widgets only as QObjects).
        if (o->isWidgetType() && !(o->parent() && o->parent()->isWidgetType()))
            return o;
        if (o->property("kadrexNameScope").toBool())
            return o;
        top = o;
    }
    return top;
}

bool nameTaken(QObject *owner, const QObject *self, const QString &name)
{
    if (!owner)
        return false;
    if (owner != self && owner->objectName() == name)
        return true;
    // findChildren searches the whole subtree by default, so names are kept unique across nested
    // children of the owner.
    const auto children = owner->findChildren<QObject *>(name);
    for (QObject *child : children) {
        if (child != self)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TCustomAbstractAction

TCustomAbstractAction::TCustomAbstractAction(QObject *owner) : QAction(owner)
{
    Init();
}

TCustomAbstractAction::TCustomAbstractAction(const QString &internalId, TCustomNvActionList *list)
    : QAction(list)
{
    Init();
    // Set after Init so the triggered connection exists before the action joins a list.
    InternalId = internalId;
    if (list)
        list->AddAction(this);
    Category = QStringLiteral("internal");
}

TCustomAbstractAction::~TCustomAbstractAction()
{
    // The action leaves its list on destruction, so the list keeps no pointer to a destroyed
    // action.
    if (m_list)
        m_list->RemoveAction(this);
}

void TCustomAbstractAction::Init()
{
    connect(this, &QAction::triggered, this, [this] {
        // Qt toggles a checkable action by itself before triggered(); the
        // action's own state decides, so put the mark back first.
        if (isCheckable()) {
            // The blocker keeps the restoring setChecked from sending toggled or changed again.
            const QSignalBlocker blocker(this);
            setChecked(!isChecked());
        }
        DoExecute();
    });
}

void TCustomAbstractAction::SetName(const QString &name)
{
    QObject *owner = namingOwner(parent());
    QString candidate = name;
    // Trace: with "Open" taken, the loop tries "Open2", then "Open3", and so on. Each candidate is
    // rebuilt from the original name, and it is also refused when the same text plus "_" is taken.
    // With no owner the first candidate is kept.
    for (int n = 2;
         nameTaken(owner, this, candidate) || nameTaken(owner, this, candidate + QLatin1Char('_'));
         ++n)
        candidate = name + QString::number(n);
    setObjectName(candidate);
}

void TCustomAbstractAction::SetHint(const QString &hint)
{
    m_hint = hint;
    // The hint is shown both as tooltip and as status-bar text.
    setToolTip(hint);
    setStatusTip(hint);
}

void TCustomAbstractAction::SetShortCut(const QKeySequence &shortCut)
{
    m_shortCut = shortCut;
    UpdateQtShortcuts();
}

void TCustomAbstractAction::SetSecondaryShortcuts(const QList<QKeySequence> &shortcuts)
{
    m_secondary = shortcuts;
    UpdateQtShortcuts();
}

void TCustomAbstractAction::UpdateQtShortcuts()
{
    QList<QKeySequence> all;
    // The primary shortcut goes first in Qt's list. An empty primary is left out instead of
    // filling the first place.
    if (!m_shortCut.isEmpty())
        all << m_shortCut;
    all << m_secondary;
    setShortcuts(all);
}

void TCustomAbstractAction::SetImageIndex(int index)
{
    // An unchanged index returns early, so OnImageChanged is not fired again.
    if (index == m_imageIndex)
        return;
    m_imageIndex = index;
    // A list without pictures leaves the icon to whoever set it (the toolbar
    // draws its own), so a check action keeps its icon when it changes state.
    if (m_list && !m_list->Images.isEmpty())
        setIcon(index >= 0 && index < m_list->Images.size() ? m_list->Images.at(index) : QIcon());
    if (OnImageChanged && m_list)
        OnImageChanged(m_list, index);
}

void TCustomAbstractAction::SetActionList(TCustomNvActionList *list)
{
    // Only the pointer is stored. Joining the list itself happens through AddAction.
    m_list = list;
}

void TCustomAbstractAction::ClearBindings()
{
    // Caption, Switch and the events stay as they were.
    Category.clear();
    ScriptName.clear();
    SetShortCut(QKeySequence());
    SetSecondaryShortcuts({});
}

QString TCustomAbstractAction::VariablesOr(const QString &classDefault)
{
    // The class default is written back, so Variables keeps it after the first call.
    if (Variables.isEmpty())
        Variables = classDefault;
    return Variables;
}

bool TCustomAbstractAction::RecordLine(const QString &line)
{
    if (!MacroRecordingLive())
        return false;
    MacroTarget->append(line);
    // Set so that actions changed by this one's handlers do not record lines of their own.
    MacroNesting = true;
    if (MacroLineAdded)
        MacroLineAdded(line);
    return true;
}

// ---------------------------------------------------------------------------
// TNopeAction

bool TNopeAction::RegisterInScript(TScriptHost *host)
{
    if (!host || ScriptName.isEmpty())
        return false;
    // The QPointer makes a script call that comes after the action is destroyed do nothing.
    QPointer<TNopeAction> self(this);
    return host->DeclareProcedure(GetScriptDeclaration(), [self](const QVariantList &) {
        if (self)
            self->Apply();
    });
}

void TNopeAction::DoExecute()
{
    // OnPrepare is asked first. Either hook returning false stops the command before anything is
    // recorded or applied.
    if (OnPrepare && !OnPrepare())
        return;
    if (InternalPrepare && !InternalPrepare())
        return;
    Apply();
}

QString TNopeAction::GetScriptDeclaration()
{
    return QStringLiteral("procedure %1;").arg(ScriptName);
}

QString TNopeAction::GetSwitchSyntax()
{
    return QLatin1Char('/') + Switch;
}

void TNopeAction::ClearBindings()
{
    // Only the Internal hooks are dropped. OnPrepare, BeforeSave and the apply events stay with
    // the window.
    TAbstractAction::ClearBindings();
    InternalPrepare = nullptr;
    InternalBeforeSave = nullptr;
    InternalApply = nullptr;
}

void TNopeAction::SetValueFromText(const QString &)
{
    // The text is ignored: a switch for this action just runs it.
    Apply();
}

void TNopeAction::Apply()
{
    // The line is recorded before the handlers run, so it appears ahead of anything they trigger,
    // and it is indented four spaces.
    const bool recorded =
        !ScriptName.isEmpty() && RecordLine(QStringLiteral("    %1;").arg(ScriptName));
    const NestingGuard guard(recorded);
    if (OnBeforeApply)
        OnBeforeApply();
    if (InternalApply)
        InternalApply();
    if (OnAfterApply)
        OnAfterApply();
}

// A command has no stored value. Loading only runs it when ApplyWhenLoad is set, and any exception
// turns into false.
bool TNopeAction::LoadFromPrefs(TActionStore &)
{
    try {
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

bool TNopeAction::SaveToPrefs(TActionStore &)
{
    try {
        // The hooks' return values are ignored, and nothing is written to the store.
        if (BeforeSave)
            BeforeSave();
        if (InternalBeforeSave)
            InternalBeforeSave();
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// TCheckAction

TCheckAction::TCheckAction(QObject *owner) : TCustomAbstractAction(owner)
{
    InitCheck();
}

TCheckAction::TCheckAction(const QString &internalId, TCustomNvActionList *list)
    : TCustomAbstractAction(internalId, list)
{
    InitCheck();
}

void TCheckAction::InitCheck()
{
    setCheckable(true);
    // A new check action starts unchecked. Its presentation is set only once a default or state is
    // given.
    setChecked(false);
}

void TCheckAction::SetDefaultValue(bool value)
{
    m_default = value;
    // The state changes without Apply, so no handler runs and nothing is recorded.
    SetCheckedState(value);
}

void TCheckAction::SetCheckedState(bool value)
{
    m_checked = value;
    setChecked(value);
    ShowState();
}

// The visible caption, hint and image follow the state. An action that has no
// state variants of one of them (all empty, or both images -1) keeps its own.
void TCheckAction::ShowState()
{
    // When only one of a pair is set, the other state shows an empty caption or hint. An image
    // index of -1 for a state gives it no icon when the list has pictures.
    if (!m_trueCaption.isEmpty() || !m_falseCaption.isEmpty())
        SetCaption(m_checked ? m_trueCaption : m_falseCaption);
    if (!m_trueHint.isEmpty() || !m_falseHint.isEmpty())
        SetHint(m_checked ? m_trueHint : m_falseHint);
    if (m_trueImage != -1 || m_falseImage != -1)
        SetImageIndex(m_checked ? m_trueImage : m_falseImage);
}

void TCheckAction::SetTrueCaption(const QString &text)
{
    m_trueCaption = text;
    // Each state setter changes the visible text or image only while that state is current.
    if (m_checked)
        SetCaption(text);
}

void TCheckAction::SetFalseCaption(const QString &text)
{
    m_falseCaption = text;
    if (!m_checked)
        SetCaption(text);
}

void TCheckAction::SetTrueHint(const QString &text)
{
    m_trueHint = text;
    if (m_checked)
        SetHint(text);
}

void TCheckAction::SetFalseHint(const QString &text)
{
    m_falseHint = text;
    if (!m_checked)
        SetHint(text);
}

void TCheckAction::SetTrueImageIndex(int index)
{
    m_trueImage = index;
    if (m_checked)
        SetImageIndex(index);
}

void TCheckAction::SetFalseImageIndex(int index)
{
    m_falseImage = index;
    if (!m_checked)
        SetImageIndex(index);
}

void TCheckAction::SetChecked(bool value)
{
    // Unlike TBooleanAction, an unchanged value still records a line and runs Apply.
    m_checked = value;
    setChecked(value);
    const bool recorded =
        !ScriptName.isEmpty() && ScriptName != QLatin1String("Script") &&
        RecordLine(QStringLiteral("    set%1(%2);").arg(ScriptName, trueFalse(value)));
    const NestingGuard guard(recorded);
    Apply();
}

bool TCheckAction::RegisterInScript(TScriptHost *host)
{
    // Unlike TNopeAction, an empty ScriptName is not refused.
    if (!host)
        return false;
    QPointer<TCheckAction> self(this);
    const QString setter = QStringLiteral("procedure set%1(const %2:Boolean);")
                               .arg(ScriptName, VariablesOr(QStringLiteral("fisTrue")));
    // The setter is declared first. If it fails, the toggle procedure is not declared at all.
    if (!host->DeclareProcedure(setter, [self](const QVariantList &args) {
            if (self)
                self->SetChecked(arg(args, 0).toBool());
        }))
        return false;
    return host->DeclareProcedure(QStringLiteral("procedure %1;").arg(ScriptName),
                                  [self](const QVariantList &) {
                                      if (self)
                                          self->Toggle();
                                  });
}

void TCheckAction::DoExecute()
{
    if (OnPrepare && !OnPrepare())
        return;
    if (InternalPrepare && !InternalPrepare())
        return;
    // A click toggles through SetChecked, so it records and applies like a script call.
    SetChecked(!m_checked);
}

QString TCheckAction::GetScriptDeclaration()
{
    // The same two procedures RegisterInScript declares, joined by CRLF. Variables is the setter's
    // parameter name.
    return QStringLiteral("procedure set%1(const %2:Boolean);\r\nprocedure %1;")
        .arg(ScriptName, VariablesOr(QStringLiteral("fisTrue")));
}

QString TCheckAction::GetSwitchSyntax()
{
    // Example: Switch "loop" gives "/loop +loop -loop", matching toggle, check and clear in
    // TNvSwitch::ExecuteEntry.
    return QStringLiteral("/%1 +%1 -%1").arg(Switch);
}

void TCheckAction::ClearBindings()
{
    TCustomAbstractAction::ClearBindings();
    InternalPrepare = nullptr;
    InternalDefault = nullptr;
    InternalBeforeSave = nullptr;
    InternalTrueApply = nullptr;
    InternalFalseApply = nullptr;
}

void TCheckAction::SetValueFromText(const QString &text)
{
    SetChecked(actiontext::textToBool(text));
}

void TCheckAction::Apply()
{
    // Empty events are skipped, and the before, internal and after events of the current state run
    // in that order.
    const auto run = [](const TEvent &event) {
        if (event)
            event();
    };
    if (m_checked) {
        run(OnBeforeTrueApply);
        run(InternalTrueApply);
        run(OnAfterTrueApply);
    } else {
        run(OnBeforeFalseApply);
        run(InternalFalseApply);
        run(OnAfterFalseApply);
    }
    // The presentation is refreshed afterwards, so handlers that change the state still end with a
    // matching caption.
    ShowState();
}

bool TCheckAction::LoadFromPrefs(TActionStore &store)
{
    try {
        // The default hooks may change m_default through the reference before the stored value is
        // read with it as fallback. Their return values are ignored.
        if (OnDefault)
            OnDefault(m_default);
        if (InternalDefault)
            InternalDefault(m_default);
        // The state is set without applying. The handlers run only with ApplyWhenLoad.
        SetCheckedState(store.ReadBool(ScriptName, m_default));
        if (ApplyWhenLoad)
            Apply();
        return true;
    } catch (...) {
        return false;
    }
}

bool TCheckAction::SaveToPrefs(TActionStore &store)
{
    try {
        // A copy is saved, so the hooks can change what is written without changing the current
        // state.
        bool value = m_checked;
        if (BeforeSave)
            BeforeSave(value);
        if (InternalBeforeSave)
            InternalBeforeSave(value);
        return store.WriteBool(ScriptName, value);
    } catch (...) {
        return false;
    }
}
