#pragma once
// The script window: an editor for the script language with its messages
// below, its own file manager for script files, the macro recorder, and the
// script host that compiles and runs the editor's text. Its list al_script
// (bounds, execute, start and stop) is stored in the section "ScriptForm".
//
// Without a screen the messages of compiling and running also go to
// standard error, and a script that fails marks the run as failed.

#include "uMacroRecorder.h"

#include <QMainWindow>

class QLabel;
class QPlainTextEdit;
class TCheckAction;
class TFichierMan;
class TNopeAction;
class TNvActionList;
class TNvScript;
class TRectAction;

class TScriptForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TScriptForm(QWidget *owner = nullptr);
    ~TScriptForm() override;

    static constexpr const char *kFilter = "Macro Files (*.txt)|*.txt";

    TNvScript *Script() const { return m_script; }
    TNvActionList *al_script() const { return m_list; }
    TFichierMan *ficman_script() const { return m_ficman; }
    QPlainTextEdit *Editor = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QLabel *FilePanel = nullptr, *StatePanel = nullptr;

    QStringList EditorLines() const;
    void SetEditorLines(const QStringList &lines);

    // Compiles and runs the editor's text, the messages in the memo; true
    // when it compiled and ran to its end.
    bool ExecuteEditor();
    void StartMacro();
    void StopMacro();
    bool Recording() const { return m_recorder.Recording(); }
    // Asks a running script to stop (Esc in the main window).
    void RequestStop();

    // The help and script page toggles of the main window: on the toolbar
    // and in the menu, and F1 and F12 reach them from here.
    void SetPageToggles(TCheckAction *help, TCheckAction *script);
    // Each opening of the page: captions of Start and Stop and the filter.
    void PrepareShow();
    // Puts the editor's cursor on the position a message names; false when
    // the line names none.
    bool GoToMessage(const QString &line);

    TRectAction *raScriptFormSave = nullptr;
    TNopeAction *naExecuteMacro = nullptr, *naStartMacro = nullptr, *naStopMacro = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateActions();
    void CreateFileManager();
    void CreateWidgets();
    void CreateMenusAndToolbar();
    void ShowFileState(const QString &state);
    void AddMessages(const QStringList &lines);

    TNvScript *m_script = nullptr;
    TNvActionList *m_list = nullptr;
    TFichierMan *m_ficman = nullptr;
    QToolBar *m_toolbar = nullptr;
    QMenu *m_scriptsMenu = nullptr;
    TMacroRecorder m_recorder;
    QStringList m_macroLines;
    bool m_filling = false; // the editor is being filled, not edited
};
