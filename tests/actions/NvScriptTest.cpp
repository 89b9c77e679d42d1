// The script host over the real engine: its messages, the helpers, and
// actions of every class called from a script.
#include "actions/uActionList.h"
#include "actions/uNvScript.h"
#include "actions/uScriptAction.h"
#include "actions/uScriptHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace scripthelpers;

namespace {

// Compiles an empty program on a fresh host. Only the "not available in this build" message counts
// as an absent engine; any other result, a failed compile included, counts as present.
bool engineAbsent()
{
    TNvScript probe;
    probe.Script() = QStringList{"begin", "end."};
    probe.Compile();
    return probe.Messages().join(' ').contains("not available in this build");
}

// An unbraced if, so it must stand as a whole statement at the top of a test body; GTEST_SKIP
// returns from that body.
#define REQUIRE_ENGINE()                                                                           \
    if (engineAbsent())                                                                            \
    GTEST_SKIP() << "this tree has no script engine"

// Compiles and runs lines; the messages of both steps.
QStringList run(TNvScript &host, const QStringList &lines)
{
    // Messages() is read after each step, so the result holds the compile's lines and then the
    // run's. A clean script gives exactly kCompiled, kExecuted, so each step replaces the previous
    // step's messages.
    host.Script() = lines;
    host.Compile();
    QStringList messages = host.Messages();
    host.Execute();
    return messages << host.Messages();
}

void touch(const QString &path)
{
    QFile file(path);
    // Opening for writing creates an empty file; a failed ASSERT here returns only from touch, not
    // from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ScriptHelpers, FileNamesSplitAtTheLastSlash)
{
    struct Case {
        const char *file, *name, *path, *ext, *changedToBak;
    };
    // Extensions come from the part after the last slash, so "/a/b.c/clip" has none and
    // "clip.tar.gz" gives ".gz". The path keeps its trailing slash, and ChangeFileExt appends the
    // new extension when there is nothing to replace.
    const Case cases[] = {
        {"/a/b.c/clip.mkv", "clip.mkv", "/a/b.c/", ".mkv", "/a/b.c/clip.bak"},
        {"/a/b.c/clip", "clip", "/a/b.c/", "", "/a/b.c/clip.bak"},
        {"clip.tar.gz", "clip.tar.gz", "", ".gz", "clip.tar.bak"},
        {"/a/", "", "/a/", "", "/a/.bak"},
        {"", "", "", "", ".bak"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ExtractFileName(c.file), c.name);
        EXPECT_EQ(ExtractFilePath(c.file), c.path);
        EXPECT_EQ(ExtractFileExt(c.file), c.ext);
        EXPECT_EQ(ChangeFileExt(c.file, ".bak"), c.changedToBak);
    }
}

TEST(ScriptHelpers, FoldersTrashAndRenames)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); // a private trash
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_TRUE(ForceDirectories(dir.filePath("x/y/z")));
    EXPECT_TRUE(QDir(dir.filePath("x/y/z")).exists());

    const QString file = dir.filePath("x/old.txt");
    touch(file);
    RenameFile(file, dir.filePath("x/new.txt"));
    EXPECT_TRUE(QFile::exists(dir.filePath("x/new.txt")));
    RenameFile(dir.filePath("x/none.txt"), dir.filePath("x/other.txt")); // ignored
    EXPECT_FALSE(QFile::exists(dir.filePath("x/other.txt")));

    // Even a file its owner cannot write goes to the trash, landing in data/Trash/files under its
    // own name.
    QFile(dir.filePath("x/new.txt")).setPermissions(QFile::ReadOwner);
    EXPECT_TRUE(DeleteFileToTrash(dir.filePath("x/new.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("x/new.txt")));
    EXPECT_EQ(QDir(dir.filePath("data/Trash/files")).entryList(QDir::Files),
              QStringList{"new.txt"});
    EXPECT_FALSE(DeleteFileToTrash(dir.filePath("x/new.txt")));
}

TEST(ScriptHelpers, SearchPrefixesTheFolderAndASlash)
{
    QTemporaryDir dir;
    touch(dir.filePath("b.mkv"));
    touch(dir.filePath("a.mkv"));
    touch(dir.filePath("notes"));
    TFileSearch search;
    // b.mkv was made first, yet a.mkv comes back first, and the folder given without a slash gets
    // one added.
    EXPECT_EQ(search.First(dir.path(), "*.mkv"), dir.path() + "/a.mkv");
    EXPECT_EQ(search.Next(), dir.path() + "/b.mkv");
    EXPECT_EQ(search.Next(), "");
    EXPECT_EQ(search.First(dir.path() + "/", "*.avi"), "");

    // "*.*" also matches "notes", which has no dot, and the "." and ".." entries, so the test
    // checks membership rather than the exact list.
    QStringList all{search.First(dir.path(), "*.*")};
    for (QString next = search.Next(); !next.isEmpty(); next = search.Next())
        all << next;
    for (const char *name : {".", "..", "a.mkv", "b.mkv", "notes"})
        EXPECT_TRUE(all.contains(dir.path() + "/" + name)) << name;
    // After Close, Next gives the empty string.
    search.Close();
    EXPECT_EQ(search.Next(), "");
}

TEST(NvScript, CompileAndExecuteReport)
{
    REQUIRE_ENGINE();
    TNvScript host;
    EXPECT_FALSE(host.Compiled());
    // Execute before any Compile runs nothing and reports only kNotReady.
    host.Execute();
    EXPECT_EQ(host.Messages(), QStringList{TNvScript::kNotReady});

    EXPECT_EQ(run(host, {"begin", "end."}),
              (QStringList{TNvScript::kCompiled, TNvScript::kExecuted}));

    // An unknown name: the engine's message, the failure, and nothing runs.
    const QStringList failed = run(host, {"begin", "  nosuchthing;", "end."});
    ASSERT_GE(failed.size(), 3);
    // The engine's line carries a position; "(2:" is the second script line, where the unknown
    // name stands.
    EXPECT_TRUE(failed.at(0).contains("(2:")) << failed.join('\n').toStdString();
    // The failed compile drops the earlier good one too: the Execute that follows reports
    // kNotReady instead of running the old program.
    EXPECT_EQ(failed.at(failed.size() - 2), TNvScript::kCompileFailed);
    EXPECT_EQ(failed.last(), TNvScript::kNotReady);

    // A helper that fails stops the run; what ran before it stays done.
    QTemporaryDir dir;
    // The empty path of the second call fails, so the first folder must exist and the third must
    // not.
    const QStringList stopped =
        run(host,
            {"begin", "forcedirectories('" + dir.filePath("made") + "');", "forcedirectories('');",
             "forcedirectories('" + dir.filePath("not") + "');", "end."});
    ASSERT_EQ(stopped.size(), 2);
    EXPECT_TRUE(stopped.last().startsWith(TNvScript::kExecuteFailed));
    // The failure line starts with kExecuteFailed and carries the helper's own text.
    EXPECT_TRUE(stopped.last().contains("Unable to create directory"));
    EXPECT_TRUE(QDir(dir.filePath("made")).exists());
    EXPECT_FALSE(QDir(dir.filePath("not")).exists());
}

TEST(NvScript, HelpersConstantsAndTypesInAScript)
{
    REQUIRE_ENGINE();
    QTemporaryDir dir;
    touch(dir.filePath("one.mkv"));
    touch(dir.filePath("two.mkv"));
    TNvScript host;
    QStringList shown;
    host.OnShowMessage = [&shown](const QString &text) { shown << text; };
    const QStringList messages = run(
        host, {"var f: widestring; r: TRect; p: TPoint; n: integer;", "begin", "  n := 0;",
               "  f := findfirst('" + dir.path() + "', '*.mkv');", "  while f <> '' do begin",
               "    showmessage(extractfilename(f));", "    n := n + 1;", "    f := findnext;",
               "  end;", "  findclose;", "  r.Left := 1; r.Bottom := clCream; p.x := SecsPerDay;",
               "  showmessage(changefileext('a/b.txt', '.pas') + ' ' + extractfileext('x.y'));",
               "  if (n = 2) and (r.Bottom = 15793151) and (p.x = 86400) then showmessage('ok');",
               "end."});
    EXPECT_EQ(messages.last(), TNvScript::kExecuted) << messages.join('\n').toStdString();
    // "ok" is shown only when both files were counted and both constants held the compared values.
    EXPECT_EQ(shown, (QStringList{"one.mkv", "two.mkv", "a/b.pas .y", "ok"}));
}

TEST(NvScript, ActionsOfEveryClassAreProcedures)
{
    REQUIRE_ENGINE();
    QObject owner;
    TNvActionList list(&owner);
    // A template lambda, so each action keeps its own type for the checks below; the list takes
    // even the actions the compile skips.
    const auto make = [&list]<typename A>(A *action, const char *name) {
        action->ScriptName = name;
        list.AddAction(action);
        return action;
    };
    auto *sliders = make(new TCheckAction(&owner), "Sliders");
    auto *text = make(new TWidestringAction(&owner), "Root");
    auto *number = make(new TIntegerAction(&owner), "Digits");
    auto *point = make(new TPointAction(&owner), "Where");
    auto *rect = make(new TRectAction(&owner), "Bounds");
    auto *font = make(new TFontAction(&owner), "InsertFont");
    int commands = 0;
    make(new TNopeAction(&owner), "Grab")->InternalApply = [&commands] { ++commands; };
    // A name taken twice and an empty one are skipped; the compile goes on.
    make(new TIntegerAction(&owner), "Digits");
    make(new TIntegerAction(&owner), "");
    // Named like the findfirst helper; the compile still succeeds.
    make(new TNopeAction(&owner), "findfirst");

    TNvScript host;
    list.SetPascalScript(&host);
    // A check action is set by "set" plus its name and a boolean. A string action takes a Pascal
    // literal, where '' is one quote. The font takes name, size, colour and four flags, and a
    // command takes no arguments.
    const QStringList messages =
        run(host, {"begin", "  setSliders(true);", "  Root('it''s');", "  Digits(-7);",
                   "  Where(3, 4);", "  Bounds(10, 300, 20, 400);",
                   "  InsertFont('Sans', 14, $0000FF, true, false, true, false);", "  Grab;",
                   "  Grab;", "end."});
    EXPECT_EQ(messages.last(), TNvScript::kExecuted) << messages.join('\n').toStdString();
    EXPECT_TRUE(sliders->Checked());
    EXPECT_EQ(text->Value(), "it's");
    EXPECT_EQ(number->Value(), -7);
    EXPECT_EQ(point->Value(), QPoint(3, 4));
    // Left, right, top, bottom: the order of the declaration and of a macro line.
    EXPECT_EQ(rect->Value(), (TNvRect{10, 20, 300, 400}));
    EXPECT_EQ(font->Value().name, "Sans");
    EXPECT_EQ(font->Value().size, 14);
    EXPECT_EQ(font->Value().color, 0x0000FF);
    EXPECT_TRUE(font->Value().bold && font->Value().underline);
    EXPECT_FALSE(font->Value().italic || font->Value().strikeOut);
    EXPECT_EQ(commands, 2);

    // The plain call toggles.
    EXPECT_EQ(run(host, {"begin", "  Sliders;", "end."}).last(), TNvScript::kExecuted);
    // The plain name, without "set", flips the state that setSliders(true) left.
    EXPECT_FALSE(sliders->Checked());
}

TEST(NvScript, StopRequestEndsALoop)
{
    REQUIRE_ENGINE();
    QObject owner;
    TNvActionList list(&owner);
    TNvScript host;
    auto *stop = new TNopeAction(&owner);
    stop->ScriptName = "Abort";
    // This lets Abort, called from the script, ask this same host to stop.
    stop->InternalApply = [&host] { host.RequestStop(); };
    list.AddAction(stop);
    list.SetPascalScript(&host);
    const QStringList messages =
        run(host, {"var i: integer;", "begin", "  i := 0;", "  while true do begin",
                   "    i := i + 1;", "    if i = 100 then Abort;", "  end;", "end."});
    // A requested stop ends the run as a failure, not with kExecuted, and the host no longer
    // reports running.
    EXPECT_TRUE(messages.last().startsWith(TNvScript::kExecuteFailed))
        << messages.join('\n').toStdString();
    EXPECT_FALSE(host.Running());
}
