/*
 * Checks how TNvSwitch turns command-line arguments into actions of a TNvActionList. Parse maps
 * one argument to an entry holding its action, its kind and its value, and ApplicationActivated
 * runs the entries that SetArguments stored. The CommandLine fixture gives each action a switch
 * name and records what the open and grab actions do in trace. It also counts the close and
 * no-command-line callbacks, so each test reads its outcome from those fields.
 */
#include "actions/uActionList.h"
#include "actions/uNvSwitch.h"
#include "actions/uScriptAction.h"

#include <gtest/gtest.h>

namespace {

// A main-window-like list with the switches the tests use.
struct CommandLine {
    // Declared first, so the list exists when the actions below are created with it as parent.
    TNvActionList list;
    TNvSwitch processor;
    TWidestringAction *open = new TWidestringAction(&list);
    TWidestringAction *p1 = new TWidestringAction(&list);
    TNopeAction *grab = new TNopeAction(&list);
    TCheckAction *sliders = new TCheckAction(&list);
    TBooleanAction *confirm = new TBooleanAction(&list);
    QStringList trace;
    int closed = 0, noCommandLine = 0;

    CommandLine()
    {
        const std::pair<TCustomAbstractAction *, const char *> switches[] = {
            {open, "o"}, {p1, "p1"}, {grab, "g"}, {sliders, "isl"}, {confirm, "ci"}};
        for (auto [action, sw] : switches) {
            action->Switch = sw;
            list.AddAction(action);
        }
        // Starts true so that "/ci" can be seen to turn it false.
        confirm->SetValue(true);
        open->InternalApply = [this](const QString &v) { trace << "open " + v; };
        grab->InternalApply = [this] { trace << "grab"; };
        list.SetSwitch(&processor);
        processor.OnCloseMainWindow = [this] { ++closed; };
        processor.OnNoCommandLine = [this](QObject *) { ++noCommandLine; };
    }
    // SetArguments alone runs nothing; the activation runs the line.
    void run(const QStringList &arguments)
    {
        processor.SetArguments(arguments);
        processor.ApplicationActivated();
    }
};

} // namespace

TEST(Switches, ParsingAndLookUp)
{
    CommandLine cl;
    cl.processor.DefaultAction = cl.open; // as in the main window
    struct Case {
        QString argument;
        TCustomAbstractAction *action;
        TActionEx::EntryKind kind;
        QString value;
    };
    // Names match in any case, and the leading "/", "+" or "-" sets the kind. The value is
    // everything after the first "=", kept as is, with further "=" signs and spaces.
    const Case cases[] = {
        {"/G", cl.grab, TActionEx::Slash, ""},
        {"+isl", cl.sliders, TActionEx::Plus, ""},
        {"-isl=x", cl.sliders, TActionEx::Minus, "x"},
        {"/p1=a=b", cl.p1, TActionEx::Slash, "a=b"},
        {"/p1= spaced ", cl.p1, TActionEx::Slash, " spaced "},
        {"/o=/clips/a b.avi", cl.open, TActionEx::Slash, "/clips/a b.avi"},
        // A name holding a "/" makes a path, and a file URI is decoded: both
        // go to the default action whole.
        {"/home/me/a=b.avi", cl.open, TActionEx::Bare, "/home/me/a=b.avi"},
        {"-clips/a.avi", cl.open, TActionEx::Bare, "-clips/a.avi"},
        {"file:///home/me/a%20b%23.avi", cl.open, TActionEx::Bare, "/home/me/a b#.avi"},
        {"clip.avi", cl.open, TActionEx::Bare, "clip.avi"},
    };
    for (const Case &c : cases) {
        const auto entry = cl.processor.Parse(c.argument);
        ASSERT_TRUE(entry) << c.argument.toStdString();
        EXPECT_EQ(entry->action, c.action) << c.argument.toStdString();
        EXPECT_EQ(entry->kind, c.kind);
        EXPECT_EQ(entry->value, c.value);
    }
    cl.processor.DefaultAction = nullptr;
    // With no default action, bare arguments and unknown names give no entry, and a space after
    // the slash leaves no name to match.
    for (const QString dropped : {"/ g", "/nosuch", "clip.avi", "/home/me/a.avi", "quit"})
        EXPECT_FALSE(cl.processor.Parse(dropped)) << dropped.toStdString();
    EXPECT_FALSE(cl.processor.QuitRequested); // bare "quit" does not quit
    // "-QUIT" matches in any case and sets the flag, but gives no entry to run.
    EXPECT_FALSE(cl.processor.Parse("-QUIT"));
    EXPECT_TRUE(cl.processor.QuitRequested);
}

TEST(Switches, RunsEntriesInOrderThenQuits)
{
    CommandLine cl;
    // The entries run in argument order, then the main window is closed once and the entry list is
    // emptied.
    cl.run({"/o=/clips/a b.avi", "/g", "/quit"});
    EXPECT_EQ(cl.trace, (QStringList{"open /clips/a b.avi", "grab"}));
    EXPECT_EQ(cl.closed, 1);
    EXPECT_FALSE(cl.processor.Executing());
    EXPECT_TRUE(cl.processor.Entries().empty());

    cl.run({"/g"}); // only the first activation runs the command line
    EXPECT_EQ(cl.trace.size(), 2);
}

TEST(Switches, CheckActionsAndBooleans)
{
    CommandLine cl;
    cl.run({"+isl", "/ci"});
    EXPECT_TRUE(cl.sliders->Checked());
    EXPECT_FALSE(cl.confirm->Value()); // no "=": the empty text reads false

    // "/isl" sets the check, "-isl" clears it, "/isl=false" clears it by its value, and "+isl"
    // sets it.
    const std::pair<QString, bool> steps[] = {
        {"-isl", false}, {"/isl", true}, {"/isl=false", false}, {"+isl", true}};
    for (const auto &[argument, expected] : steps) {
        CommandLine fresh;
        fresh.sliders->SetDefaultValue(!expected); // every step changes the state
        fresh.run({argument});
        EXPECT_EQ(fresh.sliders->Checked(), expected) << argument.toStdString();
    }
}

TEST(Switches, DisabledActionsAreSkipped)
{
    CommandLine cl;
    cl.grab->setEnabled(false);
    // The disabled grab is passed over, and the later "/o=x" still runs.
    cl.run({"/g", "/o=x"});
    EXPECT_EQ(cl.trace, QStringList{"open x"});
}

TEST(Switches, NothingToRunCallsOnNoCommandLineAndQuitsOnlyWhenAsked)
{
    struct Case {
        QStringList arguments;
        int closed;
    };
    // "/quit" alone makes no entry but still closes, so a batch run never hangs.
    for (const Case &c : {Case{{}, 0}, Case{{"/quit"}, 1}, Case{{"x.avi"}, 0}}) {
        CommandLine cl;
        cl.run(c.arguments);
        // "x.avi" counts as nothing to run because no default action is set here.
        EXPECT_EQ(cl.noCommandLine, 1);
        EXPECT_EQ(cl.closed, c.closed) << c.arguments.join(' ').toStdString();
    }
}

TEST(Switches, AFailingActionStopsTheLineButQuitIsHonoured)
{
    CommandLine cl;
    cl.grab->InternalApply = [] { throw std::runtime_error("boom"); };
    // The throwing grab ends the line before "/o=never", yet "/quit" still closes the window and
    // execution is over.
    cl.run({"/g", "/o=never", "/quit"});
    EXPECT_TRUE(cl.trace.isEmpty());
    EXPECT_EQ(cl.closed, 1);
    EXPECT_FALSE(cl.processor.Executing());
}
