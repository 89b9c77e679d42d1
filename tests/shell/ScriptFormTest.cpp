// The script window: its file states, the editor's keys, messages that lead
// to their place, its bounds, and scripts run from the window and, with the
// last script kept, from the next start's command line.
#include "../prefs/PrefsTestSupport.h"
#include "TestSupport.h"
#include "actions/uActionList.h"
#include "actions/uNvScript.h"
#include "actions/uNvSwitch.h"
#include "actions/uScriptAction.h"
#include "controls/uLinkEdit.h"
#include "shell/main.h"
#include "shell/uFichierMan.h"
#include "shell/uHelpForm.h"
#include "shell/uNvAppliMan.h"
#include "shell/uScriptForm.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Compiles an empty begin/end program and reports whether the messages say the engine is absent;
// it overwrites the host's script lines, so callers run their own text afterwards.
bool engineAbsent(TScriptForm &form)
{
    form.Script()->Script() = QStringList{"begin", "end."};
    form.Script()->Compile();
    return form.Script()->Messages().join(' ').contains("not available in this build");
}

// Returns an empty list when the file cannot be opened; splitting on '\n' leaves an empty last
// item after a final newline.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n');
}

// Sends a synthetic focus event straight to the widget, so its focus handling runs without the
// window being shown or really taking focus.
void focus(QWidget *widget, QEvent::Type kind)
{
    QFocusEvent event(kind);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(ScriptForm, FileStatesTemplateAndPasteKey)
{
    QTemporaryDir dir;
    TScriptForm form;
    TFichierMan &files = *form.ficman_script();
    // A new form starts with the two-comment template around an empty begin/end body, in the "New"
    // state and unmodified.
    EXPECT_EQ(form.EditorLines(),
              (QStringList{"//Write a script between begin and end.",
                           "//Don't forget to finish each command by ;", "begin", "", "end."}));
    EXPECT_EQ(form.StatePanel->text(), "New");
    EXPECT_TRUE(form.FilePanel->text().endsWith("script.txt"));
    EXPECT_EQ(files.Filter(), "Macro Files (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_FALSE(files.Modified());

    form.Editor->appendPlainText("x");
    EXPECT_EQ(form.StatePanel->text(), "Modified");
    EXPECT_TRUE(files.Modified());

    const QString path = dir.filePath("one.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("begin\n  Grab;\nend.\n");
    }
    // Clears the flag set by the append, so the open starts from an unmodified editor.
    files.SetModified(false);
    ASSERT_TRUE(files.OpenFile(path));
    EXPECT_EQ(form.EditorLines(), (QStringList{"begin", "  Grab;", "end."}));
    EXPECT_EQ(form.StatePanel->text(), "Open");
    EXPECT_EQ(form.FilePanel->text(), path);
    EXPECT_FALSE(files.Modified());
    form.Editor->appendPlainText("// more");
    // Saving through the action writes the editor with a final newline, hence the trailing empty
    // item in the lines read back.
    files.Find<TNopeAction>("naSaveFile")->Apply();
    EXPECT_EQ(form.StatePanel->text(), "Saved");
    EXPECT_EQ(fileLines(path), (QStringList{"begin", "  Grab;", "end.", "// more", ""}));

    // Ctrl+V pastes text while the editor has the focus, a file otherwise.
    auto *paste = files.Find<TNopeAction>("naPasteFile");
    // While the editor has the focus, the action gives up Ctrl+V so the editor's own paste gets
    // the key; on focus out the action takes it back.
    focus(form.Editor, QEvent::FocusIn);
    EXPECT_TRUE(paste->shortcut().isEmpty());
    focus(form.Editor, QEvent::FocusOut);
    EXPECT_EQ(paste->shortcut(), QKeySequence("Ctrl+V"));
}

TEST(ScriptForm, MessagesLeadToTheirPlaceAndBoundsAreKept)
{
    TScriptForm form;
    form.SetEditorLines({"begin", "  abcdef;", "end."});
    EXPECT_TRUE(form.GoToMessage("[Error] (2:5): Unknown identifier 'abcdef'"));
    EXPECT_EQ(form.Editor->textCursor().blockNumber(), 1);
    EXPECT_EQ(form.Editor->textCursor().positionInBlock(), 4);
    // A message without a position, or one whose line lies past the three-line text, returns
    // false.
    EXPECT_FALSE(form.GoToMessage("*** Compilation succeeded ***"));
    EXPECT_FALSE(form.GoToMessage("[Error] (9:1): past the end"));

    EXPECT_EQ(form.raScriptFormSave->DefaultValue(), (TNvRect{300, 300, 1100, 860}));
    // The rectangle holds left, top, right and bottom: 700 - 100 and 520 - 120 give the 600 by 400
    // geometry.
    form.raScriptFormSave->SetValue(TNvRect{100, 120, 700, 520});
    EXPECT_EQ(form.geometry(), QRect(100, 120, 600, 400));
    form.setGeometry(50, 60, 640, 480);
    TNvRect saved = form.raScriptFormSave->Value();
    // Before saving, the stored rectangle is rebuilt from the current geometry: 50 + 640 and 60 +
    // 480 give right 690 and bottom 540.
    form.raScriptFormSave->InternalBeforeSave(saved);
    EXPECT_EQ(saved, (TNvRect{50, 60, 690, 540}));
}

TEST(ScriptForm, HelpHasAScriptsPageWithTheWindowsActions)
{
    TShowForm form;
    auto *help = qobject_cast<THelpForm *>(form.am()->HelpWindow());
    ASSERT_NE(help, nullptr);
    // Stays -1 unless some tab has the text "Scripts"; the assertion below stops the test in that
    // case.
    int page = -1;
    for (int i = 0; i < help->Tabs->count(); ++i)
        if (help->Tabs->tabText(i) == "Scripts")
            page = i;
    ASSERT_GE(page, 0);
    auto *box = qobject_cast<TObjetListBox *>(help->Tabs->widget(page));
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->ActionAt(i)->ScriptName;
    for (const char *name : {"ExecuteMacro", "ScriptFormSave", "OpenFile", "SaveFileAs"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_EQ(form.ScriptForm()->windowTitle(), "Scripts for Kadrex 6.2.1 en");
}

TEST(ScriptForm, RecordedMacroInTheEditorRunsAgain)
{
    TShowForm form;
    TScriptForm &scripts = *form.ScriptForm();
    auto *digits = form.gpal()->Find<TIntegerAction>("iaDigits");
    auto *root = form.gpal()->Find<TWidestringAction>("waDefaultRacine");
    scripts.naStartMacro->Apply();
    digits->SetValue(7);
    root->SetValue("l'image");
    form.am()->caScript->SetChecked(true); // the script page: no line
    // The second Stop must not write a second "end.".
    scripts.naStopMacro->Apply();
    scripts.naStopMacro->Apply();
    const QStringList lines = scripts.EditorLines();
    // Header, blank line, begin, two changes and "end." make six; checking the script page adds
    // nothing.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.at(0).startsWith("//Macro saved on "));
    EXPECT_EQ(lines.mid(1), (QStringList{"", "begin", "    Digits(7);",
                                         "    DefaultRacine('l''image');", "end."}));
    // The recorded text counts as an edit of the editor, hence "Modified".
    EXPECT_EQ(scripts.StatePanel->text(), "Modified");

    if (engineAbsent(scripts))
        GTEST_SKIP() << "this tree has no script engine";
    // The values are moved away first, so the run can be seen setting them back to 7 and the
    // quoted text.
    digits->SetValue(3);
    root->SetValue("x");
    EXPECT_TRUE(scripts.ExecuteEditor());
    EXPECT_EQ(digits->Value(), 7);
    EXPECT_EQ(root->Value(), "l'image");
    EXPECT_EQ(scripts.Memo->toPlainText(),
              QStringList({TNvScript::kCompiled, TNvScript::kExecuted}).join('\n'));

    // A broken call fails to compile: ExecuteEditor returns false, and the memo shows the failure
    // and ends with the not-ready notice.
    scripts.SetEditorLines({"begin", "  Digits(;", "end."});
    EXPECT_FALSE(scripts.ExecuteEditor());
    EXPECT_TRUE(scripts.Memo->toPlainText().contains(TNvScript::kCompileFailed));
    EXPECT_TRUE(scripts.Memo->toPlainText().endsWith(TNvScript::kNotReady));
}

TEST(ScriptForm, TheLastScriptReopensAndExecRunsIt)
{
    // Both forms share the temporary stores, so what the first keeps at close is what the second
    // reads at start.
    TempStores stores;
    QTemporaryDir dir;
    const QString script = dir.filePath("batch.txt");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("begin\n  Digits(6);\nend.\n");
    }
    {
        TShowForm form(nullptr, stores.locations());
        // The preference mode is set so that the second start can read back what this one keeps.
        form.gp()->SetMode(TSavePreferences::spRegistre);
        // "/script=" loads the file into the editor and "/quit" closes the window once the
        // switches are done; waitFor then polls until the window is hidden.
        form.switchProcessor()->SetArguments({"/script=" + script, "/quit"});
        form.show();
        ASSERT_TRUE(testsupport::waitFor([&] { return !form.isVisible(); }));
        EXPECT_EQ(form.ScriptForm()->ficman_script()->CurrentFileName(), script);
        EXPECT_EQ(form.ScriptForm()->EditorLines(), (QStringList{"begin", "  Digits(6);", "end."}));
    }
    // The first form is gone by now; "/exec" names no file, so the script that runs is the last
    // one, reopened from the stores.
    TShowForm form(nullptr, stores.locations());
    form.switchProcessor()->SetArguments({"/exec", "/quit"});
    form.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return !form.isVisible(); }));
    EXPECT_EQ(form.ScriptForm()->ficman_script()->CurrentFileName(), script);
    EXPECT_EQ(form.ScriptForm()->EditorLines(), (QStringList{"begin", "  Digits(6);", "end."}));
    // The engine check comes after the run and only decides whether the value below can be
    // expected.
    if (engineAbsent(*form.ScriptForm()))
        GTEST_SKIP() << "this tree has no script engine";
    EXPECT_EQ(form.gpal()->Find<TIntegerAction>("iaDigits")->Value(), 6);
}

TEST(ScriptForm, EscStopsAScriptThatWaits)
{
    TShowForm form;
    TScriptForm &scripts = *form.ScriptForm();
    if (engineAbsent(scripts))
        GTEST_SKIP() << "this tree has no script engine";
    scripts.SetEditorLines({"begin", "  while true do sleep(5);", "end."});
    // The abort is queued for 100 ms later; it can only fire if the blocking run keeps processing
    // events.
    QTimer::singleShot(100, &form, [&] { form.gpal()->Find<TNopeAction>("naAbort")->Apply(); });
    EXPECT_FALSE(scripts.ExecuteEditor());
    EXPECT_TRUE(scripts.Memo->toPlainText().contains(TNvScript::kExecuteFailed));
    // After the abort, the run reports failure and the host is no longer running.
    EXPECT_FALSE(scripts.Script()->Running());
}

TEST(ScriptForm, TheEditorHighlightsWordsCommentsAndStrings)
{
    TScriptForm form;
    form.SetEditorLines({"begin { a", "still } Grab('it''s'); // done", "end."});
    // Returns the format of the range covering the column, or an empty format where no
    // highlighting range applies.
    const auto formatAt = [&](int block, int column) {
        const QTextBlock b = form.Editor->document()->findBlockByNumber(block);
        for (const QTextLayout::FormatRange &range : b.layout()->formats())
            if (column >= range.start && column < range.start + range.length)
                return range.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(formatAt(0, 0).fontWeight(), QFont::Bold);                // begin
    EXPECT_TRUE(formatAt(0, 7).fontItalic());                           // the comment...
    EXPECT_TRUE(formatAt(1, 2).fontItalic());                           // ...across the line
    EXPECT_FALSE(formatAt(1, 9).fontItalic());                          // Grab
    // Column 14 is the i of it inside the quoted string; column 26 is the d after the // of the
    // line comment.
    EXPECT_EQ(formatAt(1, 14).foreground().color(), QColor(0, 0, 255)); // inside the string
    EXPECT_TRUE(formatAt(1, 26).fontItalic());
    EXPECT_EQ(formatAt(2, 0).fontWeight(), QFont::Bold); // end
}
