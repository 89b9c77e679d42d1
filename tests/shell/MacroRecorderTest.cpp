// The macro recorder: what it writes while the user changes actions, and a
// recorded macro replayed by the script host on fresh actions.
#include "shell/uMacroRecorder.h"

#include "actions/uActionList.h"
#include "actions/uActionTable.h"
#include "actions/uNvScript.h"
#include "actions/uScriptAction.h"
#include "script/uDateTimeFormat.h"
#include "shell/uShowFormActions.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// The main window's catalogue plus a rectangle and a font, as a fresh store
// would load them (defaults).
struct Catalogue {
    // Declared first, so it is built before the members below take its address; members are
    // destroyed in reverse order, so it outlives list.
    QObject owner;
    TNvActionList list{&owner};
    TRectAction *rect = new TRectAction(&owner);
    TFontAction *font = new TFontAction(&owner);
    Catalogue()
    {
        // The table's actions are created first, then rect and font are appended after them; their
        // script names are the words a recorded macro writes for them.
        CreateActionsFromTable(ShowFormActionTable(), list, &owner);
        rect->ScriptName = "ScriptFormSave";
        font->ScriptName = "InsertFont";
        list.AddAction(rect);
        list.AddAction(font);
    }
    // Looks up by internal id; the tests dereference the result directly, so the id must exist
    // with that class.
    template <typename A> A *get(const char *id) { return list.Find<A>(QString::fromLatin1(id)); }
};

} // namespace

// The expected header is built with the default locale, so it follows the machine's locale rather
// than fixed text.
TEST(MacroRecorder, HeaderLinesAndEnd)
{
    const QDateTime at(QDate(2026, 12, 11), QTime(14, 5, 9));
    const QLocale locale;
    EXPECT_EQ(TMacroRecorder::HeaderLine(at),
              "//Macro saved on " + locale.toString(at.date(), QLocale::LongFormat) + " a" +
                  locale.toString(at.time(), QLocale::ShortFormat) + " " +
                  LongTimeText(at.time(), locale));

    TMacroRecorder recorder;
    QStringList lines{"old"}, shown;
    recorder.OnLine = [&shown](const QString &line) { shown << line; };
    recorder.Stop(); // without Start: nothing
    EXPECT_EQ(lines, QStringList{"old"});
    recorder.Start(lines, at);
    recorder.Start(lines, at); // starts over
    // Two Starts leave three lines, not six: header, blank line and begin.
    EXPECT_EQ(lines, (QStringList{TMacroRecorder::HeaderLine(at), "", "begin"}));
    recorder.Stop();
    recorder.Stop();
    EXPECT_EQ(lines.last(), "end.");
    // The second Stop adds nothing: three preamble lines plus one "end." make four, and OnLine
    // sees "end." once.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(shown.count("end."), 1);
    EXPECT_FALSE(recorder.Recording());
    EXPECT_EQ(MacroTarget, nullptr);
}

TEST(MacroRecorder, RecordsChangesOnlyAndNotTheScriptPage)
{
    Catalogue c;
    TCheckAction script(&c.owner);
    script.ScriptName = "Script";
    auto *limit = c.get<TBooleanAction>("baLimiterLongueur");
    TMacroRecorder recorder;
    QStringList lines;
    recorder.Start(lines);
    limit->SetValue(limit->Value()); // the value it has: no line
    script.DoExecute();              // the script page itself: no line
    // Negating the value gives True in the expected line, so this flag starts False.
    limit->SetValue(!limit->Value());
    recorder.Stop();
    // mid(3) skips header, blank line and begin, leaving only the flag that really changed.
    EXPECT_EQ(lines.mid(3), (QStringList{"    LimiterLongueur(True);", "end."}));
}

TEST(MacroRecorder, ARecordedMacroReplaysOnAFreshStore)
{
    QStringList lines;
    Catalogue recorded;
    {
        int grabs = 0;
        // The command's work is replaced by a counter; one grab shows that executing it while
        // recording still runs it exactly once.
        recorded.get<TNopeAction>("naAjouterNumero")->InternalApply = [&grabs] { ++grabs; };
        TMacroRecorder recorder;
        recorder.Start(lines);
        recorded.get<TNopeAction>("naAjouterNumero")->DoExecute();
        // The quotes come out doubled on the recorded line, as Pascal string literals require, so
        // the script reads the text back unchanged.
        recorded.get<TWidestringAction>("waDefaultRacine")->SetValue("it's 'quoted'");
        recorded.get<TIntegerAction>("iaDigits")->SetValue(5);
        recorded.get<TCheckAction>("caSliders")->DoExecute();
        recorded.rect->SetValue(TNvRect{11, 22, 333, 444});
        TNvFont font;
        font.name = "Liberation Mono";
        font.size = 13;
        font.color = 0x00FF80;
        font.bold = font.underline = true;
        recorded.font->SetValue(font);
        recorder.Stop();
        EXPECT_EQ(grabs, 1);
    }
    // Three preamble lines, six recorded changes and "end." make ten.
    ASSERT_EQ(lines.size(), 10) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(3), "    AjouterNumero;");
    EXPECT_EQ(lines.at(4), "    DefaultRacine('it''s ''quoted''');");

    // A second catalogue starts from defaults, so every value checked below can only come from
    // running the recorded lines.
    Catalogue fresh;
    int commands = 0;
    fresh.get<TNopeAction>("naAjouterNumero")->InternalApply = [&commands] { ++commands; };
    TNvScript host;
    // Linking the list to the host is what lets the compiled script call these actions by their
    // script names.
    fresh.list.SetPascalScript(&host);
    host.Script() = lines;
    host.Compile();
    // Builds without a script engine say so in the compile messages; the test then skips instead
    // of failing.
    if (host.Messages().join(' ').contains("not available in this build"))
        GTEST_SKIP() << "this tree has no script engine";
    ASSERT_TRUE(host.Compiled()) << host.Messages().join('\n').toStdString();
    host.Execute();
    // The messages hold exactly the executed notice, so no run-time error was reported.
    ASSERT_EQ(host.Messages(), QStringList{TNvScript::kExecuted});
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(fresh.get<TWidestringAction>("waDefaultRacine")->Value(), "it's 'quoted'");
    EXPECT_EQ(fresh.get<TIntegerAction>("iaDigits")->Value(), 5);
    EXPECT_TRUE(fresh.get<TCheckAction>("caSliders")->Checked());
    EXPECT_EQ(fresh.rect->Value(), (TNvRect{11, 22, 333, 444}));
    EXPECT_EQ(fresh.font->Value(), recorded.font->Value());
}
