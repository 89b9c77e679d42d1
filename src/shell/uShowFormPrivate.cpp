// The window's side of the private decoder packages: the folder installs
// them, the switch uses them, and they are withdrawn when the window closes.
// The settings page's box and folder field follow both through their bindings.

#include "main.h"

#include "actions/uRunStatus.h"
#include "actions/uScriptAction.h"
#include "media/uAudioMan.h"
#include "media/uVideoMan.h"
#include "prefs/uSavePrefs.h"
#include "uFrameBindings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>

void TShowForm::WirePrivateFilters()
{
    // The packages' settings go where the preferences of this window go.
    privatefilters::SetSettingsStore(m_gp->Locations().registryFile);
    m_private.OnMessage = [this](const QString &text) {
        if (RunsWithoutScreen()) {
            TRunStatus::ReportFailure(QStringLiteral("kadrex: ") + text);
            return;
        }
        TRunStatus::MarkFailed();
        QMessageBox::warning(this, QStringLiteral("Kadrex"), text);
    };
    m_private.OnRefused = [](const QString &line) { TRunStatus::ReportFailure(line); };
    auto *use = m_gpal->Find<TBooleanAction>(QStringLiteral("baUsePrivateFilters"));
    bindings::AfterApply(m_gpal->Find<TWidestringAction>(QStringLiteral("waPrivateFolder")),
                         [this, use](const QString &folder) {
                             m_private.Install(folder);
                             use->Apply();
                         });
    bindings::AfterApply(use, [this](bool on) { UsePrivateFilters(on); });
}

void TShowForm::UsePrivateFilters(bool on)
{
    const QString reopen = m_videoPath;
    if (!reopen.isEmpty())
        closefile();
    if (on)
        m_private.UsePrivate(m_vidman->DecoderMan(), *m_audman->DecoderMan(), *m_mf);
    else
        m_private.StopUsingPrivate(m_vidman->DecoderMan(), *m_audman->DecoderMan());
    if (!reopen.isEmpty() && QFileInfo::exists(reopen))
        openfile(reopen);
}

void TShowForm::WithdrawPrivateFilters()
{
    auto *use = m_gpal->Find<TBooleanAction>(QStringLiteral("baUsePrivateFilters"));
    if (use && use->Value())
        m_private.StopUsingPrivate(m_vidman->DecoderMan(), *m_audman->DecoderMan());
    m_private.RemoveSettings();
}

void TShowForm::closeEvent(QCloseEvent *event)
{
    WithdrawPrivateFilters();
    QMainWindow::closeEvent(event);
}
