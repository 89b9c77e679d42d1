/*
 * Builds a top-level window for editing, loading, saving, running and recording scripts, with the
 * editor above a read-only pane that receives compile and run messages. A TFichierMan runs the
 * file commands and calls back into OnNewFile, OnOpenFile and OnSaveFile, which fill the editor or
 * write it out. m_filling is raised around every programmatic change to the editor, so only the
 * user's typing reaches the textChanged handler that marks the file modified. The constructor's
 * order matters: CreateFileManager hands Editor to the drag control and CreateMenusAndToolbar
 * looks up the file manager's and macro actions, so widgets, actions and file manager must exist
 * first; SetPageToggles in turn needs the toolbar and menu.
 */
#include "uScriptForm.h"

#include "actions/uActionTable.h"
#include "actions/uNvScript.h"
#include "actions/uRunStatus.h"
#include "actions/uScriptAction.h"
#include "prefs/uProductInfo.h"
#include "prefs/uSavePrefs.h"
#include "uDropSourceW.h"
#include "uFichierDialogs.h"
#include "uFichierMan.h"
#include "uScriptHighlighter.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using enum TActionClass;

constexpr bool kStored = true, kOnLoad = true, kNotOnLoad = false;

constexpr TActionDef kScriptFormActions[] = {
    {"raScriptFormSave", Rect, "ScriptFormSave", "", "(300,300,1100,860)", "", "internal",
     "ScriptFormSave", "", kStored, kOnLoad},
    {"naExecuteMacro", Nope, "ExecuteMacro", "", nullptr, "F5", "internal", "Execute",
     "Execute the script", kStored, kNotOnLoad},
    {"naStartMacro", Nope, "", "", nullptr, "F3", "internal", "Start", "Start recording a macro",
     kStored, kNotOnLoad},
    {"naStopMacro", Nope, "", "", nullptr, "F4", "internal", "Stop", "Stop recording the macro",
     kStored, kNotOnLoad},
};

// Loaded by OnNewFile, so a new script already holds begin and end around an empty line.
const QStringList kTemplate{QStringLiteral("//Write a script between begin and end."),
                            QStringLiteral("//Don't forget to finish each command by ;"),
                            QStringLiteral("begin"), QString(), QStringLiteral("end.")};

bool readLines(const QString &file, QStringList &lines)
{
    QFile in(file);
    // On failure lines is left untouched; Text mode turns CRLF line ends into LF before the split.
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    // Dropping one final newline makes a file written by writeLines read back to the same list:
    // "a\nb\n" gives a and b, and an empty file gives one empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    lines = text.split(u'\n');
    return true;
}

bool writeLines(const QString &file, const QStringList &lines)
{
    // QSaveFile writes to a temporary file that commit puts in place, so a failed save leaves the
    // old file as it was; every line, the last included, ends with a newline.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    return out.commit();
}

} // namespace

TScriptForm::TScriptForm(QWidget *owner) : QMainWindow(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Scripts for ") + product::fullName());
    m_script = new TNvScript(this);
    m_script->setObjectName(QStringLiteral("NvScript"));
    if (RunsWithoutScreen())
        m_script->OnShowMessage = nullptr; // one line on standard output
    else
        m_script->OnShowMessage = [this](const QString &text) {
            QMessageBox::information(this, QApplication::applicationName(), text);
        };
    CreateWidgets();
    CreateActions();
    CreateFileManager();
    CreateMenusAndToolbar();
    m_recorder.OnLine = [this](const QString &line) {
        // Recorded lines are appended with m_filling raised so textChanged ignores them, then the
        // file is marked modified here for each line; std::exchange keeps an outer fill's flag.
        const bool filling = std::exchange(m_filling, true);
        Editor->appendPlainText(line);
        m_filling = filling;
        m_ficman->SetModified(true);
        ShowFileState(QStringLiteral("Modified"));
    };
    // A new script at creation: the template and "New".
    m_ficman->Find<TNopeAction>(QStringLiteral("naNewFile"))->Apply();
}

TScriptForm::~TScriptForm()
{
    // Stopping here writes end. into m_macroLines and detaches the shared macro target before the
    // lines it points at are destroyed.
    m_recorder.Stop();
}

void TScriptForm::CreateWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *splitter = new QSplitter(Qt::Vertical, central);
    Editor = new QPlainTextEdit(splitter);
    Editor->setObjectName(QStringLiteral("Editor"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Courier New comes first, with the system's fixed family as fallback where it is missing.
    fixed.setFamilies({QStringLiteral("Courier New"), fixed.family()});
    Editor->setFont(fixed);
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    new TScriptHighlighter(Editor->document());
    Memo = new QPlainTextEdit(splitter);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFont(fixed);
    splitter->addWidget(Editor);
    splitter->addWidget(Memo);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    setCentralWidget(central);

    FilePanel = new QLabel(this);
    StatePanel = new QLabel(this);
    statusBar()->addWidget(FilePanel, 1);
    statusBar()->addPermanentWidget(StatePanel);

    Editor->installEventFilter(this);
    // A plain text edit's mouse events arrive at its viewport, so the double-click filter is put
    // there.
    Memo->viewport()->installEventFilter(this);
    connect(Editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        m_ficman->SetModified(true);
        ShowFileState(QStringLiteral("Modified"));
    });
}

void TScriptForm::CreateActions()
{
    m_list = new TNvActionList(this);
    m_list->setObjectName(QStringLiteral("al_script"));
    CreateActionsFromTable(kScriptFormActions, *m_list, this);
    raScriptFormSave = m_list->Find<TRectAction>(QStringLiteral("raScriptFormSave"));
    naExecuteMacro = m_list->Find<TNopeAction>(QStringLiteral("naExecuteMacro"));
    naStartMacro = m_list->Find<TNopeAction>(QStringLiteral("naStartMacro"));
    naStopMacro = m_list->Find<TNopeAction>(QStringLiteral("naStopMacro"));
    naExecuteMacro->SetImageIndex(20);
    naStartMacro->SetImageIndex(18);
    naStopMacro->SetImageIndex(19);
    naExecuteMacro->InternalApply = [this] { ExecuteEditor(); };
    naStartMacro->InternalApply = [this] { StartMacro(); };
    naStopMacro->InternalApply = [this] { StopMacro(); };
    raScriptFormSave->InternalApply = [this](const TNvRect &r) {
        // The frame's position and the client's size, as the main window
        // keeps them: geometry() would move the window by its frame each run.
        if (r.right > r.left && r.bottom > r.top) {
            move(r.left, r.top);
            resize(r.right - r.left, r.bottom - r.top);
        }
    };
    raScriptFormSave->InternalBeforeSave = [this](TNvRect &r) {
        // Stored as left, top and one-past right and bottom, so InternalApply gets the same
        // position and size back.
        r = {x(), y(), x() + width(), y() + height()};
        return true;
    };
    for (TCustomAbstractAction *action : m_list->Actions())
        addAction(action);
}

void TScriptForm::CreateFileManager()
{
    m_ficman = new TFichierMan(this);
    m_ficman->setObjectName(QStringLiteral("ficman_script"));
    m_ficman->ConfigureForScripts();
    m_ficman->SetFilter(QLatin1String(kFilter));
    m_ficman->DefaultExtension = QStringLiteral(".txt");
    m_ficman->NewFileName = QStringLiteral("script.txt");
    m_ficman->DeleteExisting = TConfirmType::ctAskif;
    m_ficman->SetRecentLength(50);
    m_ficman->Platform = DesktopFichierPlatform(this);
    m_ficman->OnNewFile = [this] {
        SetEditorLines(kTemplate);
        ShowFileState(QStringLiteral("New"));
    };
    m_ficman->OnOpenFile = [this](const QString &file) {
        QStringList lines;
        // A read failure is reported and leaves the editor and the script's file name as they
        // were.
        if (!readLines(file, lines)) {
            TRunStatus::ReportFailure(
                QStringLiteral("kadrex: cannot read the script %1").arg(file));
            return false;
        }
        SetEditorLines(lines);
        m_script->SetFileName(file);
        ShowFileState(QStringLiteral("Open"));
        return true;
    };
    m_ficman->OnSaveFile = [this](const QString &file) {
        // The editor's lines are written as they stand, and only a successful commit changes the
        // script's file name.
        if (!writeLines(file, EditorLines())) {
            TRunStatus::ReportFailure(
                QStringLiteral("kadrex: cannot save the script %1").arg(file));
            return false;
        }
        m_script->SetFileName(file);
        ShowFileState(QStringLiteral("Saved"));
        return true;
    };
    m_ficman->OnRefused = [](const QString &file, const QString &reason) {
        TRunStatus::ReportFailure(
            QStringLiteral("kadrex: the script %1 was not opened: %2").arg(file, reason));
    };
    auto *drag = new TFileDragControl(m_ficman);
    drag->SetDragControl(Editor);
    for (TCustomAbstractAction *action : m_ficman->Actions())
        addAction(action);
}

void TScriptForm::CreateMenusAndToolbar()
{
    const auto find = [this](const char *id) {
        return static_cast<QAction *>(m_ficman->FindByInternalId(QLatin1String(id)));
    };
    m_toolbar = addToolBar(QStringLiteral("Scripts"));
    m_toolbar->setObjectName(QStringLiteral("ScriptToolbar"));
    for (const char *id :
         {"naNewFile", "waOpenFile", "naPasteFile", "naSaveFile", "naParentFolder"})
        m_toolbar->addAction(find(id));
    m_toolbar->addSeparator();

    m_scriptsMenu = menuBar()->addMenu(QStringLiteral("Scripts"));
    for (const char *id :
         {"naNewFile", "waOpenFile", "naPasteFile", "naSaveFile", "waSaveFileAs", "naParentFolder"})
        m_scriptsMenu->addAction(find(id));
    m_scriptsMenu->addSeparator();
    // Only the first five recent-file entries go into the menu, though SetRecentLength was given
    // 50.
    for (int i = 1; i <= 5; ++i)
        m_scriptsMenu->addAction(find(qPrintable(QStringLiteral("naRecent%1").arg(i))));
    m_scriptsMenu->addSeparator();
    QMenu *macros = menuBar()->addMenu(QStringLiteral("Macros"));
    macros->addActions({naStartMacro, naStopMacro, naExecuteMacro});

    // The Execute button and the Macros group beside the editor.
    auto *buttons = new QToolBar(QStringLiteral("Macros"), this);
    buttons->setObjectName(QStringLiteral("MacroButtons"));
    buttons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons->addAction(naExecuteMacro);
    buttons->addSeparator();
    buttons->addWidget(new QLabel(QStringLiteral(" Macros: "), buttons));
    buttons->addActions({naStartMacro, naStopMacro});
    addToolBar(Qt::BottomToolBarArea, buttons);
}

void TScriptForm::SetPageToggles(TCheckAction *help, TCheckAction *script)
{
    QAction *helpAction = help, *scriptAction = script;
    // Needs m_toolbar and m_scriptsMenu, made in the constructor; the script toggle goes to the
    // toolbar and window shortcuts but not the menu.
    m_toolbar->addActions({helpAction, scriptAction});
    m_scriptsMenu->addAction(helpAction);
    addActions({helpAction, scriptAction});
}

void TScriptForm::PrepareShow()
{
    naStartMacro->SetCaption(QStringLiteral("Start"));
    naStopMacro->SetCaption(QStringLiteral("Stop"));
    m_ficman->SetFilter(QLatin1String(kFilter));
}

QStringList TScriptForm::EditorLines() const
{
    // An empty editor gives one empty line and a final newline a trailing empty line, matching
    // what writeLines writes.
    return Editor->toPlainText().split(u'\n');
}

void TScriptForm::SetEditorLines(const QStringList &lines)
{
    // The fill is guarded so it is not taken for typing, and the modified flag is cleared because
    // the editor now holds a file's or the template's lines.
    const bool filling = std::exchange(m_filling, true);
    Editor->setPlainText(lines.join(u'\n'));
    m_filling = filling;
    m_ficman->SetModified(false);
}

void TScriptForm::ShowFileState(const QString &state)
{
    FilePanel->setText(m_ficman->CurrentFileName());
    StatePanel->setText(state);
}

void TScriptForm::AddMessages(const QStringList &lines)
{
    for (const QString &line : lines) {
        Memo->appendPlainText(line);
        if (RunsWithoutScreen())
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    std::fflush(stderr);
}

bool TScriptForm::ExecuteEditor()
{
    if (m_script->Running())
        return false; // one run at a time: a script that handles events sees F5 too
    Memo->clear();
    // Two batches of messages go to the freshly cleared pane: those of compiling, then those of
    // executing.
    m_script->Script() = EditorLines();
    m_script->Compile();
    AddMessages(m_script->Messages());
    m_script->Execute();
    AddMessages(m_script->Messages());
    // Success needs a compiled script whose first message after executing equals kExecuted;
    // anything else marks the run failed.
    const bool done = m_script->Compiled() &&
                      m_script->Messages().value(0) == QLatin1String(TNvScript::kExecuted);
    if (!done)
        TRunStatus::MarkFailed();
    return done;
}

void TScriptForm::StartMacro()
{
    // The editor is cleared under the guard, so emptying it is not marked; the header lines Start
    // then writes come back through OnLine and do mark the file modified.
    const bool filling = std::exchange(m_filling, true);
    Editor->clear();
    m_filling = filling;
    m_recorder.Start(m_macroLines);
}

void TScriptForm::StopMacro()
{
    m_recorder.Stop();
}

void TScriptForm::RequestStop()
{
    if (m_script->Running())
        m_script->RequestStop();
}

bool TScriptForm::GoToMessage(const QString &line)
{
    // A message carries its position as (row:col), counted from one; only the first such pair in
    // the line is used.
    static const QRegularExpression position(QStringLiteral("\\((\\d+):(\\d+)\\)"));
    const QRegularExpressionMatch match = position.match(line);
    if (!match.hasMatch())
        return false;
    const int row = match.captured(1).toInt(), col = match.captured(2).toInt();
    const QTextBlock block = Editor->document()->findBlockByNumber(row - 1);
    if (!block.isValid())
        return false;
    QTextCursor cursor(block);
    // For (12:5) the cursor goes to block 11 and four characters right; the move is clamped to the
    // block's length minus one, the end of its text, so a column past the end or below one stays
    // inside the line.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                        std::clamp(col - 1, 0, int(block.length()) - 1));
    Editor->setTextCursor(cursor);
    Editor->setFocus();
    return true;
}

bool TScriptForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Editor &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Ctrl+V pastes text into the editor, a file elsewhere.
        auto *paste = m_ficman->Find<TNopeAction>(QStringLiteral("naPasteFile"));
        // Clearing the shortcut on focus in lets the editor take Ctrl+V itself; focus out puts it
        // back.
        paste->SetShortCut(event->type() == QEvent::FocusIn
                               ? QKeySequence()
                               : QKeySequence(QStringLiteral("Ctrl+V")));
    } else if (watched == Memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The double-click is consumed only when the clicked line holds a position that exists in
        // the editor; otherwise the memo handles it as usual.
        if (GoToMessage(Memo->cursorForPosition(at).block().text()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
