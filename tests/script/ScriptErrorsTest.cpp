// Compile errors with their positions, run-time errors with theirs, and
// scripts that never end by themselves.
#include "ScriptHost.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// All four faults in the one text are reported, so the compiler carries on after the first.
// Positions are (line:column), both counting from 1, and point at the offending token: 'b' in "  a
// := b;" sits in column 8.
TEST(ScriptErrors, CompileErrorsCarryTheirPositionsAndSeveralAreReported)
{
    TTestHost host;
    // 'a := 1' has no ';', and the error lands on the next token, Print at (6:3), not at the end
    // of the line before. The string assignment is reported at its right-hand side, column 8.
    EXPECT_FALSE(host.Compile("var a: Integer;\n"
                              "begin\n"
                              "  a := b;\n"
                              "  a := 'text';\n"
                              "  a := 1\n"
                              "  Print('x');\n"
                              "  Nothing(3);\n"
                              "end."));
    // Messages joins the entries with '\n' and adds no newline after the last.
    EXPECT_EQ(host.Messages().toStdString(),
              "[Error] (3:8): Unknown identifier 'b'\n"
              "[Error] (4:8): Incompatible types: 'Integer' and 'string'\n"
              "[Error] (6:3): ';' expected\n"
              "[Error] (7:3): Unknown identifier 'Nothing'");
}

TEST(ScriptErrors, RunTimeErrorsNameWhatAndWhere)
{
    // Each case pairs a script with the whole result of Run. None prints before it fails, so the
    // result is the "error: " line alone. The position is the failing operator or call: in "  a :=
    // 10 div b;" column 11 is div. A failure inside a routine also gives the caller's position:
    // (3:17) is mod inside D, and (6:18) is the D of D(0). The doubling loop stops at (4:24), its
    // '+', not at the while.
    const std::pair<const char *, const char *> cases[] = {
        {"var a, b: Integer;\nbegin\n  b := 0;\n  a := 10 div b;\nend.",
         "error: Division by zero at (4:11)"},
        {"function D(x: Integer): Integer;\nbegin\n  Result := 100 mod x;\nend;\n"
         "begin\n  Print(IntToStr(D(0)));\nend.",
         "error: Division by zero at (3:17) in D called at (6:18)"},
        {"var a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
         "error: Index out of range at (4:5)"},
        {"var s: string;\nbegin\n  s := 'abc';\n  Print(s[0]);\nend.",
         "error: Index out of range at (4:11)"},
        {"begin\n  raise Exception.Create('mine');\nend.", "error: mine at (2:3)"},
        {"var a: array of Integer;\nbegin\n  SetLength(a, 100000000);\nend.",
         "error: Out of memory at (3:3)"},
        {"var s: string;\nbegin\n  s := 'ab';\n  while True do s := s + s;\nend.",
         "error: Out of memory at (4:24)"},
        {"var f: Double;\nbegin\n  f := -1;\n  f := Ln(f);\nend.",
         "error: Invalid floating point operation at (4:8)"},
        {"var i: Integer;\nbegin\n  i := StrToInt('12x');\nend.",
         "error: '12x' is not a valid integer value at (3:8)"},
    };
    for (const auto &[text, expected] : cases) {
        // Each case gets its own host, so nothing a failed run leaves in the engine reaches the
        // next case.
        TTestHost host;
        // Streaming text adds the failing script to the failure message, since one loop checks
        // every case.
        EXPECT_EQ(host.Run(QString::fromLatin1(text)).toStdString(), std::string(expected)) << text;
    }
}

TEST(ScriptErrors, TextNestedTooDeeplyIsACompileErrorNotACrash)
{
    TTestHost host;
    // The 5000 nested parentheses must be turned down with a compile message rather than crash the
    // test process.
    const QString deep = QStringLiteral("var i: Integer;\nbegin\n  i := ") +
                         QString(5000, QLatin1Char('(')) + QStringLiteral("1") +
                         QString(5000, QLatin1Char(')')) + QStringLiteral(";\nend.");
    EXPECT_FALSE(host.Compile(deep));
    EXPECT_TRUE(host.Messages().contains(QStringLiteral("Nesting too deep")));
    // A flat chain of 20000 '+ 1' terms has no deep parentheses, yet the same message is expected:
    // the operator chain itself counts as nesting.
    QString chain = QStringLiteral("begin\n  Print(IntToStr(0");
    for (int k = 0; k < 20000; ++k)
        chain += QStringLiteral(" + 1");
    EXPECT_FALSE(host.Compile(chain + QStringLiteral("));\nend.")));
    EXPECT_TRUE(host.Messages().contains(QStringLiteral("Nesting too deep")))
        << host.Messages().toStdString();
}

TEST(ScriptErrors, EndlessRecursionEndsInStackOverflow)
{
    TTestHost host;
    const QString out = host.Run("procedure P(n: Integer); begin P(n + 1); end;\n"
                                 "begin\n  P(0);\nend.");
    // Only the start is fixed: (1:32) is the recursive call P(n + 1), and whatever follows the
    // position is left unchecked.
    EXPECT_TRUE(out.startsWith(QStringLiteral("error: Stack overflow at (1:32)")))
        << out.toStdString();
}

TEST(ScriptErrors, CallsAfterACaughtStackOverflowStartWithClearedRegs)
{
    // The overflow unwinds thousands of frames that held strings; the calls
    // after it must get fresh regs (an empty Result), not their leftovers.
    TTestHost host;
    // Grow never sets Result before appending to it, so its output shows what Result starts with.
    // From empty, Grow('x', 3) recurses four levels and each level adds one 'x', giving "xxxx";
    // Grow('y', 2) gives "yyy". A leftover string from Deep's unwound frames would show up in
    // front.
    const QString out = host.Run(
        "function Deep(n: Integer; const s: string): string;\n"
        "var t: string;\n"
        "begin t := s + IntToStr(n); Result := t; Result := Deep(n + 1, s); end;\n"
        "function Grow(const s: string; n: Integer): string;\n"
        "begin Result := Result + s; if n > 0 then Result := Result + Grow(s, n - 1); end;\n"
        "begin\n"
        "  try Deep(0, 'abc'); except on E: Exception do Print(E.Message); end;\n"
        "  Print(Grow('x', 3));\n"
        "  try Deep(0, 'abc'); except on E: Exception do Print(E.Message); end;\n"
        "  Print(Grow('y', 2));\n"
        "end.");
    // Both overflows are caught and print only their message, so a second overflow after a first
    // is handled the same way.
    EXPECT_EQ(out.toStdString(), "Stack overflow\nxxxx\nStack overflow\nyyy");
}

TEST(ScriptErrors, AStopRequestEndsScriptsThatNeverEndByThemselves)
{
    // Each case is a script with no end of its own, plus the text its stop error must start with.
    const struct {
        const char *text;
        // This is a prefix only: in the recursive case the running call depends on timing, so just
        // the line is fixed.
        const char *errorStart;
    } cases[] = {
        {"var i: Integer;\nbegin\n  while True do Inc(i);\nend.", "Script stopped at (3:3)"},
        // Fib(60) runs for ages without a loop: only the check at each call ends it.
        {"function F(n: Integer): Integer;\n"
         "begin if n < 2 then Result := n else Result := F(n - 1) + F(n - 2); end;\n"
         "begin\n  F(60);\nend.",
         "Script stopped at (2:"},
    };
    for (const auto &k : cases) {
        TTestHost host;
        // ASSERT ends the test before any thread starts if the script does not compile.
        ASSERT_TRUE(host.Compile(k.text)) << k.text;
        // The lambda holds host by reference, so the thread must finish before host is destroyed
        // at the end of the iteration; the wait() below holds this iteration until it has.
        std::unique_ptr<QThread> stopper(QThread::create([&] {
            // RequestStop comes from a second thread while Execute blocks this one; the 50 ms
            // delay lets the script get under way first.
            QThread::msleep(50);
            host.engine.RequestStop();
        }));
        stopper->start();
        // A stopped script reports failure the way a run-time error does, with its text in
        // ExecErrorText.
        EXPECT_FALSE(host.engine.Execute());
        stopper->wait();
        EXPECT_TRUE(host.engine.ExecErrorText().startsWith(QLatin1String(k.errorStart)))
            << host.engine.ExecErrorText().toStdString();
    }
}

} // namespace
