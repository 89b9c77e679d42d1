// The main window's side of scripting: the script window's host gets every
// action list, and the main window's script settings drive the script window.
#include "main.h"

#include "actions/uActionList.h"
#include "actions/uNvScript.h"
#include "actions/uScriptAction.h"
#include "controls/uLinkEdit.h"
#include "media/uAudioMan.h"
#include "media/uVideoMan.h"
#include "navigation/uNavMan.h"
#include "uFichierMan.h"
#include "uHelpForm.h"
#include "uNvAppliMan.h"
#include "uScriptForm.h"

#include <QFileInfo>

TScriptForm *TShowForm::ScriptForm() const
{
    return qobject_cast<TScriptForm *>(m_am->ScriptWindow());
}

void TShowForm::WireScripts()
{
    TScriptForm *scripts = ScriptForm();
    if (!scripts)
        return;
    // The order of the declarations: the application manager, the main
    // settings, the video, audio and navigation managers, the file manager,
    // then the script window's own list.
    const QList<TCustomNvActionList *> lists{
        m_am, m_gpal, m_vidman, m_audman, m_navMan, m_ficman, scripts->al_script()};
    for (TCustomNvActionList *list : lists)
        list->SetPascalScript(scripts->Script());

    TFichierMan *files = scripts->ficman_script();
    m_gpal->Find<TNopeAction>(QStringLiteral("naExecuteScript"))->InternalApply = [scripts] {
        scripts->ExecuteEditor();
    };
    auto *keep = m_gpal->Find<TCheckAction>(QStringLiteral("caConserverScript"));
    auto *reopen = files->Find<TBooleanAction>(QStringLiteral("baOpenLastFile"));
    keep->InternalTrueApply = [reopen] { reopen->SetValue(true); };
    keep->InternalFalseApply = [reopen] { reopen->SetValue(false); };
    auto *initialDir = files->Find<TWidestringAction>(QStringLiteral("waInitialDir"));
    m_gpal->Find<TWidestringAction>(QStringLiteral("waDossierScripts"))->InternalApply =
        [initialDir](const QString &folder) { initialDir->SetValue(folder); };
    auto *open = files->Find<TWidestringAction>(QStringLiteral("waOpenFile"));
    m_gpal->Find<TWidestringAction>(QStringLiteral("waScriptFile"))->InternalApply =
        [open](const QString &file) {
            open->SetValue(file.isEmpty() ? file : QFileInfo(file).absoluteFilePath());
        };

    auto *abort = m_gpal->Find<TNopeAction>(QStringLiteral("naAbort"));
    const auto abortBefore = abort->InternalApply;
    abort->InternalApply = [abortBefore, scripts] {
        if (abortBefore)
            abortBefore();
        scripts->RequestStop();
    };

    if (auto *help = qobject_cast<THelpForm *>(m_am->HelpWindow())) {
        help->AddPage(QStringLiteral("Scripts"), *files);
        help->AddPage(QStringLiteral("Scripts"), *scripts->al_script());
    }
}
