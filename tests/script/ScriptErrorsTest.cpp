// Compile errors with their positions, run-time errors with theirs, and
// scripts that never end by themselves.
#include "ScriptHost.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(ScriptErrors, CompileErrorsCarryTheirPositionsAndSeveralAreReported)
{
    TTestHost host;
    EXPECT_FALSE(host.Compile("var a: Integer;\n"
                              "begin\n"
                              "  a := b;\n"
                              "  a := 'text';\n"
                              "  a := 1\n"
                              "  Print('x');\n"
                              "  Nothing(3);\n"
                              "end."));
    EXPECT_EQ(host.Messages().toStdString(),
              "[Error] (3:8): Unknown identifier 'b'\n"
              "[Error] (4:8): Incompatible types: 'Integer' and 'string'\n"
              "[Error] (6:3): ';' expected\n"
              "[Error] (7:3): Unknown identifier 'Nothing'");
}

TEST(ScriptErrors, RunTimeErrorsNameWhatAndWhere)
{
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
    };
    for (const auto &[text, expected] : cases) {
        TTestHost host;
        EXPECT_EQ(host.Run(QString::fromLatin1(text)).toStdString(), std::string(expected)) << text;
    }
}

TEST(ScriptErrors, EndlessRecursionEndsInStackOverflow)
{
    TTestHost host;
    const QString out = host.Run("procedure P(n: Integer); begin P(n + 1); end;\n"
                                 "begin\n  P(0);\nend.");
    EXPECT_TRUE(out.startsWith(QStringLiteral("error: Stack overflow at (1:32)")))
        << out.toStdString();
}

TEST(ScriptErrors, AStopRequestEndsAnEndlessLoop)
{
    TTestHost host;
    ASSERT_TRUE(host.Compile("var i: Integer;\nbegin\n  while True do Inc(i);\nend."));
    std::unique_ptr<QThread> stopper(QThread::create([&] {
        QThread::msleep(50);
        host.engine.RequestStop();
    }));
    stopper->start();
    EXPECT_FALSE(host.engine.Execute());
    stopper->wait();
    EXPECT_EQ(host.engine.ExecErrorText().toStdString(), "Script stopped at (3:3)");
}

} // namespace
