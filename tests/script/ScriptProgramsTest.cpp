// Programs of the language and the lines they print.
#include "ScriptHost.h"

#include <gtest/gtest.h>

namespace {

// One program case: its name, its source and the exact string TTestHost::Run must return. Run
// joins printed lines with '\n' and adds nothing after the last one. A program that stops on a
// run-time error would end with an "error: ..." line, and one that does not compile would yield
// "compile: " and its messages instead.
struct TProgramCase {
    // This becomes the test name's suffix through the generator lambda of the instantiation, so
    // each name here is unique and written in CamelCase letters only.
    const char *name;
    // The test reads this as UTF-8, so the non-ASCII letters in StringLibrary reach the engine as
    // the characters written.
    const char *text;
    // The whole string is compared, so it also fixes the order of printed lines. In Exceptions,
    // 'finally' prints before 'Division by zero' is caught, the bare raise passes 'inner' on after
    // 're', and Break inside try-finally still runs the finally block, giving f1 then f2.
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
    {"CaseBreakContinue",
     "var i: Integer; s: string; c: Char;\n"
     "begin\n"
     "  for i := 0 to 9 do begin\n"
     "    if i = 9 then Break;\n"
     "    if Odd(i) then Continue;\n"
     "    case i of 0: s := s + 'z'; 2, 4: s := s + 'e'; 5..6: s := s + 'r' else s := s + '?'; end;\n"
     "  end;\n"
     "  Print(s);\n"
     "  s := 'beta';\n"
     "  case s of 'alpha': Print('a'); 'beta', 'gamma': Print('b'); end;\n"
     "  c := 'q'; case c of 'a'..'m': Print('low'); else Print('high'); end;\n"
     "  i := 0; repeat Inc(i); if i < 3 then Continue; Break; until False; Print(IntToStr(i));\n"
     "end.",
     "zeer?\nb\nhigh\n3"},
    {"WithNestedRecordsAndStaticArrays",
     "type TColorKind = (ckRed, ckGreen, ckBlue);\n"
     "  TInner = record v: array[ckRed..ckBlue] of Integer; end;\n"
     "  TOuter = record name: string; inner: TInner; end;\n"
     "var o, p: TOuter; grid: array[1..2, 'a'..'b'] of Integer; k: TColorKind;\n"
     "begin\n"
     "  with o, inner do begin name := 'o'; v[ckGreen] := 5; end;\n"
     "  p := o; p.inner.v[ckGreen] := 6;\n"
     "  grid[2, 'b'] := 7; grid[1]['a'] := 1;\n"
     "  Print(o.name + IntToStr(o.inner.v[ckGreen]) + IntToStr(p.inner.v[ckGreen]) + "
     "IntToStr(grid[2, 'b'] + grid[1, 'a']));\n"
     "  for k := Low(TColorKind) to High(TColorKind) do Print(IntToStr(Ord(k)));\n"
     "  Print(IntToStr(Low(grid)) + IntToStr(High(grid)) + IntToStr(Length(grid)));\n"
     "end.",
     "o568\n0\n1\n2\n122"},
    {"DynamicArraysAreShared",
     "type TInts = array of Integer;\n"
     "var a, b, c: TInts; i: Integer;\n"
     "begin\n"
     "  SetLength(a, 3); for i := 0 to High(a) do a[i] := i * 10;\n"
     "  b := a; b[0] := 99; c := Copy(a, 1, 2);\n"
     "  SetLength(a, 4); a[1] := -1;\n"
     "  Print(IntToStr(Length(a)) + ' ' + IntToStr(b[0]) + ' ' + IntToStr(b[1]) + ' ' + "
     "IntToStr(c[0]) + ' ' + IntToStr(Length(c)) + ' ' + IntToStr(a[3]));\n"
     "  if a <> nil then Print('assigned');\n"
     "end.",
     "4 99 10 10 2 0\nassigned"},
    {"Exceptions",
     "procedure Fail(const m: string); begin raise Exception.Create(m); end;\n"
     "var s: string; i: Integer;\n"
     "begin\n"
     "  try Fail('one'); Print('not here'); except on E: Exception do Print('caught ' + E.Message); end;\n"
     "  try try i := 0; i := 5 div i; finally Print('finally'); end;\n"
     "  except on E: Exception do Print(E.Message); end;\n"
     "  try try Fail('inner'); except Print('re'); raise; end; except on E: Exception do s := E.Message; end;\n"
     "  Print(s);\n"
     "  for i := 1 to 3 do try if i = 2 then Break; finally Print('f' + IntToStr(i)); end;\n"
     "end.",
     "caught one\nfinally\nDivision by zero\nre\ninner\nf1\nf2"},
    {"NestedForwardDefaultOutExit",
     "function IsEven(n: Integer): Boolean; forward;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Exit(True); Result := IsOdd(n - 1); end;\n"
     "function Outer(x: Integer): Integer;\n"
     "  var total: Integer;\n"
     "  procedure AddIt(k: Integer); begin total := total + k * x; end;\n"
     "  function Twice(k: Integer): Integer; function Inner: Integer; begin Inner := k + total; end;\n"
     "    begin Result := 2 * Inner; end;\n"
     "begin total := 0; AddIt(1); AddIt(2); Result := Twice(1); end;\n"
     "procedure Split(const s: string; out head: string; out n: Integer; sep: Char = ',');\n"
     "begin n := Pos(sep, s); head := Copy(s, 1, n - 1); end;\n"
     "var h: string; n: Integer;\n"
     "begin\n"
     "  if IsEven(10) and IsOdd(7) then Print('parity');\n"
     "  Print(IntToStr(Outer(10)));\n"
     "  Split('ab,cd', h, n); Print(h + IntToStr(n)); Split('ab;cd', h, n, ';'); Print(h + IntToStr(n));\n"
     "  Exit;\n"
     "  Print('after exit');\n"
     "end.",
     "parity\n62\nab3\nab3"},
    {"SetsSubrangesAndChars",
     "type TDigit = 0..9; TLetters = set of 'a'..'z'; TDay = (Mon, Tue, Wed, Thu, Fri); TDays = set of TDay;\n"
     "var d: TDigit; l: TLetters; w, x: TDays; c: Char; s: string;\n"
     "begin\n"
     "  d := 9; l := ['a', 'c'..'e']; Include(l, 'z'); Exclude(l, 'd');\n"
     "  for c := 'a' to 'z' do if c in l then s := s + c;\n"
     "  Print(s + IntToStr(d));\n"
     "  w := [Mon, Wed]; x := w + [Fri] - [Mon]; \n"
     "  if (x * w = [Wed]) and (w <= [Mon..Wed]) and not (Tue in x) and (x <> w) then Print('sets');\n"
     "  c := Chr(Ord('A') + 2); s := 'x' + c + c; Print(s + IntToStr(Ord(Succ(c))) + Pred(c));\n"
     "  Print(UpCase('q') + IntToStr(SizeOf(Char)) + IntToStr(SizeOf(Int64)));\n"
     "end.",
     "acez9\nsets\nxCC68B\nQ28"},
    {"IntegerWrapping",
     "var i: Integer; c: Cardinal; b: Byte; w: Word; s: SmallInt; si: ShortInt; q: Int64;\n"
     "begin\n"
     "  i := MaxInt; i := i + 1; Print(IntToStr(i));\n"
     "  c := 0; c := c - 1; Print(IntToStr(c));\n"
     "  b := 255; Inc(b); w := 65535; w := w + 2; Print(IntToStr(b) + ' ' + IntToStr(w));\n"
     "  s := 32767; Inc(s); si := -128; Dec(si); Print(IntToStr(s) + ' ' + IntToStr(si));\n"
     "  q := MaxInt; q := q * 4; Print(IntToStr(q) + ' ' + IntToStr(High(Int64)) + ' ' + IntToStr(Low(Integer)));\n"
     "  i := 1 shl 31; Print(IntToStr(i)); Print(IntToStr(not 0) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(7 mod -3));\n"
     "end.",
     "-2147483648\n4294967295\n0 1\n-32768 127\n8589934588 9223372036854775807 -2147483648\n"
     "-2147483648\n-1 -3 1"},
    {"ShortCircuitAndStrings",
     "var calls: Integer; s: string;\n"
     "function Touch(v: Boolean): Boolean; begin Inc(calls); Result := v; end;\n"
     "begin\n"
     "  if False and Touch(True) then ; if True or Touch(True) then ; Print(IntToStr(calls));\n"
     "  s := 'Hello'; s[1] := 'J'; Print(s + IntToStr(Length(s)) + s[5]);\n"
     "  if ('abc' < 'abd') and ('b' > 'a') and ('Z' < 'a') then Print('ordered');\n"
     "  s := 'say ''hi'''#33; Print(s);\n"
     "  Print(Copy('abcdef', 2, 3) + Copy('abc', 5, 1) + '|' + Copy('abc', 0, 2));\n"
     "  s := 'abcdef'; Delete(s, 2, 2); Insert('XY', s, 3); Print(s);\n"
     "end.",
     "0\nJello5o\nordered\nsay 'hi'!\nbcd|ab\nadXYef"},
    {"CommentsAndCase",
     "PROGRAM Mixed; { braces }\n"
     "VAR Value: INTEGER; (* stars *)\n"
     "BEGIN // line\n"
     "  value := 4; VALUE := Value + 1; print(inttostr(VaLuE));\n"
     "END.",
     "5"},
    {"StringLibrary",
     "begin\n"
     "  Print(UpperCase('abcÄ') + LowerCase('ABC') + AnsiUpperCase('äö') + AnsiLowerCase('ÄB'));\n"
     "  Print('[' + Trim('  x y  ') + '][' + TrimLeft('  x ') + '][' + TrimRight(' x  ') + ']');\n"
     "  Print(StringOfChar('-', 3) + StringReplace('a.b.c', '.', '/', [rfReplaceAll]) + "
     "StringReplace('aXbx', 'x', '_', [rfIgnoreCase]));\n"
     "  Print(QuotedStr('it''s') + IntToStr(Pos('lo', 'hello')) + IntToStr(Pos('z', 'hello')));\n"
     "  if (CompareStr('a', 'b') < 0) and (CompareText('ABC', 'abc') = 0) and SameText('X', 'x') then Print('cmp');\n"
     "  Print(IntToHex(255, 4) + ' ' + IntToStr(StrToInt(' 42') + StrToIntDef('x', -1)) + ' ' + "
     "IntToStr(StrToInt64('$10')));\n"
     "  Print(FloatToStr(StrToFloat('1.5') + StrToFloatDef('bad', 0.25)));\n"
     "end.",
     "ABCÄabcÄÖäb\n[x y][x ][ x]\n---a/b/ca_bx\n'it''s'40\ncmp\n00FF 41 16\n1.75"},
    {"FormatAndFloats",
     "begin\n"
     "  Print(Format('%d|%5d|%-5d|%.3d|%u', [42, 42, 42, 7, 3]));\n"
     "  Print(Format('%s|%6s|%-6s|%.2s|%%', ['ab', 'ab', 'ab', 'abc']));\n"
     "  Print(Format('%f|%.1f|%8.3f|%e|%g|%n|%x', [1.5, 2.25, Pi, 1234.5, 0.5, 1234567.891, 255]));\n"
     "  Print(Format('%*d|%.*f|%s', [4, 7, 2, 1.0, 'c']));\n"
     "  Print(FloatToStr(1/3) + ' ' + FloatToStr(1e20) + ' ' + FloatToStr(1e-5) + ' ' + FloatToStr(100));\n"
     "  Print(FloatToStr(Sqrt(16)) + ' ' + FloatToStr(Sqr(3)) + ' ' + FloatToStr(Abs(-2.5)) + ' ' + "
     "IntToStr(Abs(-3)) + ' ' + FloatToStr(Power(2, 10)) + ' ' + FloatToStr(Int(2.7)) + ' ' + FloatToStr(Frac(2.5)));\n"
     "  Print(FloatToStr(Exp(0)) + ' ' + FloatToStr(Ln(1)) + ' ' + FloatToStr(Sin(0)) + ' ' + FloatToStr(Cos(0)) + ' ' + "
     "FloatToStr(ArcTan(1) * 4));\n"
     "  Print(IntToStr(Min(3, 4)) + ' ' + IntToStr(Max(3, 4)) + ' ' + FloatToStr(Max(1.5, 2)));\n"
     "end.",
     "42|   42|42   |007|3\nab|    ab|ab    |ab|%\n"
     "1.50|2.3|   3.142|1.23450000000000E+003|0.5|1,234,567.89|FF\n"
     "   7|1.00|c\n0.333333333333333 1E20 1E-5 100\n4 9 2.5 3 1024 2 0.5\n1 0 0 1 3.14159265358979\n3 4 2"},
    {"DatesAndRandom",
     "var d: TDateTime; y, m, dd, h, mi, s, ms: Word; i, r: Integer; ok: Boolean;\n"
     "begin\n"
     "  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);\n"
     "  DecodeDate(d, y, m, dd); DecodeTime(d, h, mi, s, ms);\n"
     "  Print(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(dd) + ' ' + IntToStr(h) + ':' + "
     "IntToStr(mi) + ':' + IntToStr(s) + '.' + IntToStr(ms) + ' ' + IntToStr(DayOfWeek(d)));\n"
     "  Print(FloatToStr(EncodeDate(1899, 12, 30)) + ' ' + FloatToStr(Int(EncodeDate(2000, 1, 1))));\n"
     "  ok := (Now > 40000) and (Date <= Now) and (Time < 1);\n"
     "  Randomize; for i := 1 to 100 do begin r := Random(5); ok := ok and (r >= 0) and (r < 5) and (Random < 1); end;\n"
     "  if ok then Print('ok');\n"
     "end.",
     "2024-2-29 13:45:30.250 5\n0 36526\nok"},
};

// An empty fixture that only gives TEST_P its parameter type; each test reads its TProgramCase
// through GetParam().
class ScriptProgram : public ::testing::TestWithParam<TProgramCase>
{
};

// Each case builds a fresh TTestHost, so nothing compiled or printed by one program reaches the
// next. The CaseBreakContinue loop shows the expected order: 0 adds z, 2 and 4 add e, 6 adds r and
// 8 adds '?'. Continue skips the odd values, and Break at 9 ends the loop, giving "zeer?".
TEST_P(ScriptProgram, PrintsExpectedLines)
{
    // TTestHost's hook declares only Print, so every other routine these programs call, from
    // IntToStr and Format to EncodeDate and Random, comes from the engine's own standard library.
    TTestHost host;
    // In RoutinesAndRecords, q := p copies the record, so after Swap(p) the line reads 2112: p
    // holds 2, 1 and q keeps 1, 2. In DynamicArraysAreShared, b := a shares storage, so b[0] := 99
    // shows in a, and Copy(a, 1, 2) takes 10 and 20. SetLength(a, 4) then parts a from b: a[1] :=
    // -1 leaves b[1] at 10, and the new a[3] is 0.
    EXPECT_EQ(host.Run(QString::fromUtf8(GetParam().text)).toStdString(),
              std::string(GetParam().expected));
}

// Creates one test per kPrograms entry with names such as
// Language/ScriptProgram.PrintsExpectedLines/Loops; the lambda turns each case's name into the
// last part.
INSTANTIATE_TEST_SUITE_P(Language, ScriptProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
