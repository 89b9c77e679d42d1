// The script engine beside CPython on the same four algorithms: trial-division
// primes below 200,000, a string built from 200,000 characters, a pass over
// an array of 100,000 integers, and a recursive Fib(25). Prints one row per
// algorithm with both times and their ratio (goal: at most 0.5).
#include "script/uScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

// Each entry holds the same algorithm in the script language and in Python. The result strings are
// compared in main.
struct TAlgorithm {
    const char *name;
    const char *pascal;
    const char *python;
};

// Each Pascal program reports through the Result procedure registered in scriptTime. Each Python
// program defines run() returning a string. For the string entry both sides give "200000H": 199999
// mod 26 is 7, and 65+7 is 'H'. Pascal indexes from 1 (s[200000]) and Python from 0 (s[199999]).
const TAlgorithm kAlgorithms[] = {
    {"primes < 200000",
     "var n, d, count: Integer; prime: Boolean;\n"
     "begin\n"
     "  count := 0;\n"
     "  for n := 2 to 199999 do begin\n"
     "    prime := True; d := 2;\n"
     "    while d * d <= n do begin\n"
     "      if n mod d = 0 then begin prime := False; Break; end;\n"
     "      d := d + 1;\n"
     "    end;\n"
     "    if prime then count := count + 1;\n"
     "  end;\n"
     "  Result(IntToStr(count));\n"
     "end.",
     "def run():\n"
     "    count = 0\n"
     "    for n in range(2, 200000):\n"
     "        prime = True\n"
     "        d = 2\n"
     "        while d * d <= n:\n"
     "            if n % d == 0:\n"
     "                prime = False\n"
     "                break\n"
     "            d = d + 1\n"
     "        if prime:\n"
     "            count = count + 1\n"
     "    return str(count)\n"},
    {"string of 200000 chars",
     "var i: Integer; s: string;\n"
     "begin\n"
     "  s := '';\n"
     "  for i := 0 to 199999 do s := s + Chr(65 + i mod 26);\n"
     "  Result(IntToStr(Length(s)) + s[200000]);\n"
     "end.",
     "def run():\n"
     "    s = ''\n"
     "    for i in range(200000):\n"
     "        s = s + chr(65 + i % 26)\n"
     "    return str(len(s)) + s[199999]\n"},
    {"array pass of 100000",
     "var a: array of Integer; i: Integer; sum: Int64;\n"
     "begin\n"
     "  SetLength(a, 100000);\n"
     "  for i := 0 to High(a) do a[i] := i * 3;\n"
     "  sum := 0;\n"
     "  for i := 0 to High(a) do if a[i] mod 2 = 0 then sum := sum + a[i];\n"
     "  Result(IntToStr(sum));\n"
     "end.",
     "def run():\n"
     "    a = [0] * 100000\n"
     "    for i in range(len(a)):\n"
     "        a[i] = i * 3\n"
     "    total = 0\n"
     "    for i in range(len(a)):\n"
     "        if a[i] % 2 == 0:\n"
     "            total = total + a[i]\n"
     "    return str(total)\n"},
    {"recursive Fib(25)",
     "function Fib(n: Integer): Integer;\n"
     "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
     "begin\n"
     "  Result(IntToStr(Fib(25)));\n"
     "end.",
     "def fib(n):\n"
     "    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
     "def run():\n"
     "    return str(fib(25))\n"},
};

// Best of three runs of the compiled script, in milliseconds.
double scriptTime(const TAlgorithm &a, QString &result)
{
    TScriptEngine engine;
    // Result is registered before Compile, so the script can call it. Each run overwrites the
    // caller's result.
    engine.OnCompile = [&](TScriptEngine &e) {
        e.AddFunction(QStringLiteral("procedure Result(const S: string);"),
                      [&](TScriptCall &call) { result = call.Arg(0).toString(); });
    };
    // The script source is Latin-1 text split into lines.
    engine.Script = QString::fromLatin1(a.pascal).split(QLatin1Char('\n'));
    if (!engine.Compile()) {
        for (const auto &m : engine.CompilerMessages())
            std::fprintf(stderr, "%s\n", qPrintable(m.ToString()));
        // -1 marks a compile or run failure. Messages go to stderr.
        return -1;
    }
    // Starting at 1e300 makes the first run's time the best. Compiling happens once, outside the
    // timed runs.
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer t;
        t.start();
        if (!engine.Execute()) {
            std::fprintf(stderr, "%s\n", qPrintable(engine.ExecErrorText()));
            return -1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Best of three runs inside one python3 process, in milliseconds.
double pythonTime(const TAlgorithm &a, QString &result)
{
    // The timing loop is appended after run() is defined and runs inside Python, so interpreter
    // start is not timed. The program prints the last result, then the best time in milliseconds.
    const QString program = QString::fromLatin1(a.python) +
                            QStringLiteral("import time\n"
                                           "best = 1e300\n"
                                           "for k in range(3):\n"
                                           "    t = time.perf_counter()\n"
                                           "    r = run()\n"
                                           "    best = min(best, time.perf_counter() - t)\n"
                                           "print(r)\n"
                                           "print(best * 1000)\n");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    // A timeout or a nonzero exit gives -1.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The trailing newline adds an empty last element, so two printed lines give at least three
    // elements. Fewer than two means the output is not as expected.
    if (lines.size() < 2)
        return -1;
    result = lines[0];
    return lines[1].toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%-24s %12s %12s %8s  %s\n", "algorithm", "script ms", "python3 ms", "ratio",
                "results");
    double scriptTotal = 0, pythonTotal = 0;
    for (const TAlgorithm &a : kAlgorithms) {
        QString mine, theirs;
        const double s = scriptTime(a, mine);
        const double p = pythonTime(a, theirs);
        scriptTotal += s;
        pythonTotal += p;
        // The ratio column shows 0 when the Python time is not positive, for example the -1 of a
        // failed python3 run. Each failed time still adds -1 to its total.
        std::printf("%-24s %12.1f %12.1f %8.2f  %s%s%s\n", a.name, s, p, p > 0 ? s / p : 0.0,
                    qPrintable(mine), mine == theirs ? " = " : " != ", qPrintable(theirs));
    }
    std::printf("%-24s %12.1f %12.1f %8.2f\n", "total", scriptTotal, pythonTotal,
                pythonTotal > 0 ? scriptTotal / pythonTotal : 0.0);
    // The exit code is 0 whatever the times and whether the results match. The outcome is read
    // from the printed table.
    return 0;
}
