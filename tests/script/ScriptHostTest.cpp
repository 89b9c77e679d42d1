// The host's side: declarations through the compile hook, values reaching
// the bound routines, var parameters written back, Raise.
#include "ScriptHost.h"

#include "actions/uNvScriptTypes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every declaration text the host bridge makes, as it writes them.
const char *const kHelperDeclarations[] = {
    "function findfirst(dossier:widestring;masque:widestring):widestring;",
    "function findnext:widestring;",
    "procedure findclose;",
    "procedure showmessage(z:string);",
    "procedure sleep(milli:Cardinal);",
    "procedure processmessages;",
    "procedure forcedirectories(dir:widestring);",
    "function changefileext(fichier:widestring;ext:widestring):widestring;",
    "function deletefiletorecyclebin(fichier:widestring):Boolean;",
    "procedure renamefile(oldfile,newname:widestring);",
    "function extractfilename(fichier:widestring):widestring;",
    "function extractfilepath(fichier:widestring):widestring;",
    "function extractfileext(fichier:widestring):widestring;",
};

// The declare hook runs inside Compile, where declarations are accepted. Each failing text or name
// is collected, so the last check can name the first failure.
TEST(ScriptHost, EveryBridgeDeclarationIsAccepted)
{
    TTestHost host;
    std::vector<std::string> failed;
    host.declare = [&](TScriptEngine &e) {
        for (const char *text : kHelperDeclarations)
            if (!e.AddFunction(QString::fromLatin1(text), [](TScriptCall &) {}))
                failed.push_back(text);
        // kConstants entries unpack as name, type text and value; kTypes entries unpack as name
        // and declaration text.
        for (const auto &[name, type, value] : nvscript::kConstants)
            if (!e.AddConstant(QString::fromLatin1(name), QString::fromLatin1(type), value))
                failed.push_back(name);
        for (const auto &[name, text] : nvscript::kTypes)
            if (!e.AddType(QString::fromLatin1(name), QString::fromLatin1(text)))
                failed.push_back(name);
        if (!e.AddStandardGraphics())
            failed.push_back("graphics");
    };
    // r.Right prints 1003: p.x is 3, so MSecPerDay div SecsPerDay contributes 1000. The second
    // line runs three numbers together: Ord(poPrintToFit) as 2, g.D4[7] as 255 and s as 65535,
    // giving 225565535. The if prints only when biHelp is in b and biMaximize is not.
    EXPECT_EQ(
        host.Run("var p: TPoint; r: TRect; g: TGUID; b: TBorderIcons; s: TSHORTCUT;\n"
                 "begin\n"
                 "  p.x := 3; r.Right := p.x + MSecPerDay div SecsPerDay; g.D4[7] := 255;\n"
                 "  b := [biHelp, biMinimize]; s := 65535;\n"
                 "  if (biHelp in b) and not (biMaximize in b) then Print(IntToStr(r.Right));\n"
                 "  Print(IntToStr(Ord(poPrintToFit)) + IntToStr(g.D4[7]) + IntToStr(s));\n"
                 "  Print(IntToStr(clCream));\n"
                 "end.")
            .toStdString(),
        "1003\n225565535\n15793151");
    // The streamed part is evaluated only when the check fails, that is when failed has an entry,
    // so front() has one to return.
    EXPECT_TRUE(failed.empty()) << failed.front();
}

TEST(ScriptHost, TakenNamesAndUnparsableTextsFail)
{
    TTestHost host;
    std::vector<bool> results;
    host.declare = [&](TScriptEngine &e) {
        auto nop = [](TScriptCall &) {};
        // The vector keeps the call order, and the expected list below pairs with it entry by
        // entry.
        results = {
            e.AddFunction(QStringLiteral("procedure Print(x: Integer);"), nop), // taken
            e.AddFunction(QStringLiteral("procedure IntToStr;"), nop),          // standard
            e.AddFunction(QStringLiteral("procedure (x: Integer);"), nop),
            e.AddFunction(QStringLiteral("function f(x: TNoSuchType): Integer;"), nop),
            e.AddFunction(QStringLiteral("function g(x: Integer)"), nop), // no result type
            e.AddType(QStringLiteral("TPoint"), QStringLiteral("record x,y: Longint; end;")),
            e.AddType(QStringLiteral("TPoint"), QStringLiteral("Integer")), // taken now
            e.AddType(QStringLiteral("TBad"), QStringLiteral("record x: ; end;")),
            e.AddType(QStringLiteral("TEnum2"), QStringLiteral("(alpha, Print)")), // Print taken
            e.AddConstant(QStringLiteral("alpha"), QStringLiteral("Integer"), 1),
            e.AddConstant(QStringLiteral("Print"), QStringLiteral("Integer"), 1),
            e.AddConstant(QStringLiteral("k"), QStringLiteral("TNoSuchType"), 1),
        };
    };
    // The compile goes on after the failed declarations.
    EXPECT_EQ(host.Run("begin Print(IntToStr(alpha)); end.").toStdString(), "1");
    // Only the first TPoint and the constant alpha succeed. TEnum2 fails as a whole because one
    // element clashes with Print, and it leaves no alpha behind: the later AddConstant of alpha
    // succeeds, and the program prints it as 1.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, false, false, true, false, false,
                                          false, true, false, false}));
}

// Take shows how each script type arrives in C++. Integer, TColor and the enum arrive as qint64
// (green is ordinal 1), widestring and Char as QString, Double as double and Boolean as bool. A
// record arrives as a QVariantList of its fields in declared order.
TEST(ScriptHost, ValuesVarParametersAndResultsCrossAsVariants)
{
    TTestHost host;
    QVariantList seen;
    host.declare = [&](TScriptEngine &e) {
        e.AddType(QStringLiteral("TPoint"), QStringLiteral("record x,y: Longint; end;"));
        e.AddType(QStringLiteral("TColorish"), QStringLiteral("(red, green)"));
        e.AddFunction(QStringLiteral("function Take(a: Integer; const s: widestring; c: TColor; "
                                     "d: Double; b: Boolean; p: TPoint; e: TColorish; "
                                     "ch: Char): Integer;"),
                      [&](TScriptCall &call) {
                          // Count() is the number of declared parameters, eight here.
                          for (int k = 0; k < call.Count(); ++k)
                              seen << call.Arg(k);
                          // An Integer result is set as a qint64; this 42 is the first printed
                          // line.
                          call.SetResult(qint64(42));
                      });
        e.AddFunction(
            QStringLiteral("procedure Grow(var p: TPoint; var s: string; var n: Cardinal);"),
            [](TScriptCall &call) {
                // p arrives as (5, -6) and is written back as (6, -12). The script sees the new
                // values once the call returns, as the second printed line shows.
                const QVariantList p = call.Arg(0).toList();
                call.SetArg(0, QVariantList{p[0].toLongLong() + 1, p[1].toLongLong() * 2});
                call.SetArg(1, call.Arg(1).toString() + QStringLiteral("!"));
                // The -1 stored into the Cardinal n reads back as 4294967295, which is 2^32 - 1.
                call.SetArg(2, qint64(-1)); // wraps as the type does
            });
        // Dividing by 2.0 keeps the fraction, so Half(5) returns 2.5, and FloatToStr prints it as
        // 2.5.
        e.AddFunction(QStringLiteral("function Half(x: Integer): Double;"),
                      [](TScriptCall &call) { call.SetResult(call.Arg(0).toInt() / 2.0); });
    };
    EXPECT_EQ(
        host.Run("var p: TPoint; s: string; n: Cardinal;\n"
                 "begin\n"
                 "  p.x := 5; p.y := -6;\n"
                 "  Print(IntToStr(Take(7, 'wide', $FF00, 2.5, True, p, green, 'z')));\n"
                 "  s := 'hey'; Grow(p, s, n);\n"
                 "  Print(IntToStr(p.x) + ' ' + IntToStr(p.y) + ' ' + s + ' ' + IntToStr(n));\n"
                 "  Print(FloatToStr(Half(5)));\n"
                 "end.")
            .toStdString(),
        "42\n6 -12 hey! 4294967295\n2.5");
    const QVariantList expected{qint64(7),      QStringLiteral("wide"),
                                qint64(0xFF00), 2.5,
                                true,           QVariantList{qint64(5), qint64(-6)},
                                qint64(1),      QStringLiteral("z")};
    EXPECT_EQ(seen, expected);
}

// Raise in a host routine throws a script exception. When caught, its text becomes E.Message; when
// not caught, it ends the run at the call's position, (3:3).
TEST(ScriptHost, RaiseIsAScriptExceptionAndAWrongResultAnError)
{
    TTestHost host;
    host.declare = [&](TScriptEngine &e) {
        e.AddFunction(QStringLiteral("procedure forcedirectories(dir:widestring);"),
                      [](TScriptCall &call) {
                          if (call.Arg(0).toString().isEmpty())
                              call.Raise(QStringLiteral("Unable to create directory"));
                      });
        e.AddFunction(QStringLiteral("function Bad: Integer;"),
                      [](TScriptCall &call) { call.SetResult(QStringLiteral("text")); });
    };
    EXPECT_EQ(
        host.Run("begin\n"
                 "  try forcedirectories(''); except on E: Exception do Print(E.Message); end;\n"
                 "  forcedirectories('');\n"
                 "end.")
            .toStdString(),
        "Unable to create directory\nerror: Unable to create directory at (3:3)");
    // A result of the wrong variant type becomes a run-time error at the call, column 8 of "  i :=
    // Bad;". The message names the routine and the declared result type.
    EXPECT_EQ(host.Run("var i: Integer;\nbegin\n  i := Bad;\nend.").toStdString(),
              "error: Host routine 'Bad' returned a value that is not a Integer at (3:8)");
}

// This engine has no OnCompile hook and has never compiled. AddFunction and AddType are therefore
// called outside any compile and return false, and so does Execute.
TEST(ScriptHost, DeclarationsOutsideTheHookFail)
{
    TScriptEngine engine;
    EXPECT_FALSE(engine.AddFunction(QStringLiteral("procedure p;"), [](TScriptCall &) {}));
    EXPECT_FALSE(engine.AddType(QStringLiteral("T"), QStringLiteral("Integer")));
    EXPECT_FALSE(engine.Execute()); // nothing compiled
}

} // namespace

namespace {

TEST(ScriptHost, StandardGraphicsObjectsKeepTheirProperties)
{
    TTestHost host;
    host.declare = [](TScriptEngine &e) { e.AddStandardGraphics(); };
    // clRed prints as 0000FF and clBlue as FF0000. The second line runs together Width 3,
    // Ord(psDash) 1 and FF0000, then Ord(bsClear) 1 and 00FF00. The pixel inside the filled
    // rectangle reads back as 0000FF. After Free, reading f.Name is an access violation at
    // (19:11), the Name in "  Print(f.Name);".
    EXPECT_EQ(
        host.Run("var f, g: TFont; p: TPen; b: TBrush; bmp: TBitmap;\n"
                 "begin\n"
                 "  f := TFont.Create; f.Name := 'Courier New'; f.Size := 12; f.Color := clRed;\n"
                 "  f.Style := [fsBold, fsUnderline];\n"
                 "  g := TFont.Create; g.Assign(f);\n"
                 "  if (fsBold in g.Style) and not (fsItalic in g.Style) then\n"
                 "    Print(g.Name + ' ' + IntToStr(g.Size) + ' ' + IntToHex(g.Color, 6));\n"
                 "  p := TPen.Create; p.Width := 3; p.Style := psDash; p.Color := clBlue;\n"
                 "  b := TBrush.Create; b.Style := bsClear; b.Color := clLime;\n"
                 "  Print(IntToStr(p.Width) + IntToStr(Ord(p.Style)) + IntToHex(p.Color, 6) + ' ' "
                 "+\n"
                 "        IntToStr(Ord(b.Style)) + IntToHex(b.Color, 6));\n"
                 "  bmp := TBitmap.Create; bmp.Width := 20; bmp.Height := 10;\n"
                 "  bmp.Canvas.Brush.Color := clRed; bmp.Canvas.Pen.Color := clRed;\n"
                 "  bmp.Canvas.Rectangle(0, 0, 20, 10);\n"
                 "  Print(IntToHex(bmp.Canvas.GetPixel(5, 5), 6) + ' ' + IntToStr(bmp.Width) +\n"
                 "        IntToStr(Ord(bmp.Canvas.TextWidth('Wide') > 0)));\n"
                 "  Print(IntToHex(clWhite, 6) + ' ' + IntToHex(clNavy, 6) + ' ' + "
                 "IntToHex(clYellow, 6));\n"
                 "  f.Free; g.Free; p.Free; b.Free; bmp.Free;\n"
                 "  Print(f.Name);\n"
                 "end.")
            .toStdString(),
        "Courier New 12 0000FF\n31FF0000 100FF00\n0000FF 201\nFFFFFF 800000 00FFFF\n"
        "error: Access violation (freed object) at (19:11)");
}

TEST(ScriptHost, PreprocessorIncludesAndConditions)
{
    // Includes are looked up beside FileName: main.pas sits in the temporary directory, so
    // sub/lib.inc resolves to the file written there. The BAD block inside the include is dropped,
    // so conditions also apply in included text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile inc(dir.filePath(QStringLiteral("sub/lib.inc")));
    // QFile::open does not create directories, so sub must exist before the open below.
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
    inc.write("function Twice(x: Integer): Integer; begin Result := 2 * x; end;\n"
              "{$IFDEF BAD} this is not code {$ENDIF}\n");
    inc.close();
    TTestHost host;
    // Directives are expanded only while UsePreProcessor is on; the last check switches it off.
    host.engine.UsePreProcessor = true;
    host.engine.FileName = dir.filePath(QStringLiteral("main.pas"));
    EXPECT_EQ(
        host.Run("{$I sub/lib.inc}\n"
                 "{$DEFINE FAST}\n"
                 "begin\n"
                 "  {$IFDEF FAST} Print(IntToStr(Twice(4))); {$ELSE} Print('slow'); {$ENDIF}\n"
                 "  {$UNDEF FAST}{$IFNDEF FAST} Print('undefined'); {$ENDIF}\n"
                 "end.")
            .toStdString(),
        "8\nundefined");
    // A missing include is a compile error at (1:1) that names the file as the directive wrote it.
    EXPECT_EQ(host.Run("{$INCLUDE missing.inc}\nbegin\nend.").toStdString(),
              "compile: [Error] (1:1): File not found: 'missing.inc'");
    // An error inside the included file names it.
    ASSERT_TRUE(inc.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate replaced the earlier text. x is undeclared here, and the message names lib.inc with
    // the position inside it, column 20 of its first line.
    inc.write("procedure P; begin x := 1; end;\n");
    inc.close();
    EXPECT_EQ(host.Run("{$I sub/lib.inc}\nbegin\nend.").toStdString(),
              "compile: [Error] lib.inc (1:20): Unknown identifier 'x'");
    // Switched off, directives are comments.
    host.engine.UsePreProcessor = false;
    EXPECT_EQ(host.Run("{$I missing.inc}\nbegin Print('off'); end.").toStdString(), "off");
}

TEST(ScriptHost, FormatDateTimeSpeaksTheProgramsFormatLanguage)
{
    TTestHost host;
    // zzz pads milliseconds to three digits, so 7 becomes 007. d and m print 4 and 7 with no
    // leading zero, and yy gives the two-digit year 06. The doubled quotes inside the Pascal
    // literal put 'at' in quotes within the format, and quoted text is copied as is.
    EXPECT_EQ(
        host.Run("begin\n"
                 "  Print(FormatDateTime('yyyy-mm-dd hh.nn.ss.zzz', EncodeDate(2006, 7, 14) + "
                 "EncodeTime(9, 5, 3, 7)));\n"
                 "  Print(FormatDateTime('d.m.yy ''at'' h.n', EncodeDate(2006, 7, 4) + "
                 "EncodeTime(21, 30, 0, 0)));\n"
                 "end.")
            .toStdString(),
        "2006-07-14 09.05.03.007\n4.7.06 at 21.30");
}

} // namespace
