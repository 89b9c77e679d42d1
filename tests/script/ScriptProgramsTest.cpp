// Programs of the language and the lines they print.
#include "ScriptHost.h"

#include <gtest/gtest.h>

namespace {

struct TProgramCase {
    const char *name;
    const char *text;
    const char *expected;
};

const TProgramCase kPrograms[] = {
    {"HelloAndVariables",
     "program Hello;\n"
     "var a, b: Integer; s: string; f: Boolean; d: Double;\n"
     "begin\n"
     "  a := 3; b := a * 4 + 1; s := 'x' + IntToStr(b);\n"
     "  f := (b > 10) and not (a = 2); d := b / 2;\n"
     "  Print(s); Print(FloatToStr(d));\n"
     "  if f then Print('yes') else Print('no');\n"
     "end.",
     "x13\n6.5\nyes"},
    {"DelphiArithmetic",
     "begin\n"
     "  Print(IntToStr(-17 div 5)); Print(IntToStr(-17 mod 5));\n"
     "  Print(IntToStr(Round(2.5))); Print(IntToStr(Round(3.5))); Print(IntToStr(Round(-2.5)));\n"
     "  Print(Format('%5.2f', [Pi])); Print(IntToStr(Trunc(-2.7)));\n"
     "  Print(IntToStr(1 shl 4) + ' ' + IntToStr(256 shr 2) + ' ' + IntToStr(-1 shr 28));\n"
     "  Print(IntToStr(7 and 3) + ' ' + IntToStr(4 or 1) + ' ' + IntToStr(6 xor 3));\n"
     "end.",
     "-3\n-2\n2\n4\n-2\n 3.14\n-2\n16 64 15\n3 5 5"},
    {"Loops",
     "var i, n: Integer; s: string;\n"
     "begin\n"
     "  for i := 1 to 5 do s := s + IntToStr(i);\n"
     "  for i := 3 downto 1 do s := s + IntToStr(i);\n"
     "  Print(s);\n"
     "  n := 0; i := 10; while i > 0 do begin n := n + i; i := i - 3; end; Print(IntToStr(n));\n"
     "  n := 0; repeat n := n + 1 until n >= 4; Print(IntToStr(n));\n"
     "end.",
     "12345321\n22\n4"},
    {"RoutinesAndRecords",
     "type TPair = record a, b: Integer; end;\n"
     "function Add(x, y: Integer): Integer; begin Result := x + y; end;\n"
     "procedure Swap(var p: TPair); var t: Integer; begin t := p.a; p.a := p.b; p.b := t; end;\n"
     "function Fact(n: Integer): Int64; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - "
     "1); end;\n"
     "var p, q: TPair;\n"
     "begin\n"
     "  p.a := 1; p.b := 2; q := p; Swap(p);\n"
     "  Print(IntToStr(p.a) + IntToStr(p.b) + IntToStr(q.a) + IntToStr(q.b));\n"
     "  Print(IntToStr(Add(2, 3))); Print(IntToStr(Fact(20)));\n"
     "end.",
     "2112\n5\n2432902008176640000"},
};

class ScriptProgram : public ::testing::TestWithParam<TProgramCase>
{
};

TEST_P(ScriptProgram, PrintsExpectedLines)
{
    TTestHost host;
    EXPECT_EQ(host.Run(QString::fromUtf8(GetParam().text)).toStdString(),
              std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Language, ScriptProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
