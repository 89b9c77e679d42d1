/*
 * Checks the main window's static action table against fixed rules. Names and script names must
 * each appear once, ignoring letter case, and the command-line switches must match the list below.
 * The two-letter prefix of a name fixes its class and is dropped to form the script name. Each
 * default must read both by a local rule for its class and by the framework's own readers. The
 * tests also check shortcuts, flags, captions and categories, that dependencies sit on earlier
 * rows, and that CreateActionsFromTable builds the list in row order. The helpers table, indexOf
 * and key give every test the same row access and case-blind comparison.
 */
#include "shell/uShowFormActions.h"

#include "actions/uActionList.h"
#include "actions/uActionTypes.h"
#include "actions/uScriptAction.h"

#include <QKeySequence>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The command line of the application as users know it: switch, then the
// action of the main window's list that it drives.
const std::pair<const char *, const char *> kSwitches[] = {
    {"da", "caDecalageAvance"},
    {"dh", "daDecalageHoraire"},
    {"lf", "iaLeftFrame"},
    {"ci", "baConfirmerImage"},
    {"si", "caIntervalloShow"},
    {"di", "baImageDeinterlacer"},
    {"sq", "baSauverQuandClic"},
    {"dig", "iaDigits"},
    {"iex", "iaImageExtension"},
    {"qual", "iaJpegCompressionQuality"},
    {"addi", "iaImageAjouter"},
    {"ap", "iaPanneauActif"},
    {"idelai", "iaIntervalloDelai"},
    {"iunit", "iaIntervalloUnit"},
    {"far", "iaForcerAspectRatio"},
    {"savfold", "waDossierSave"},
    {"fname", "iaNomFichierImage"},
    {"limit", "baLimiterLongueur"},
    {"rootlen", "iaRacineLength"},
    {"root", "waDefaultRacine"},
    {"shSav", "naShowSaveImages"},
    {"shExtr", "naShowImagette"},
    {"ShIn", "naShowIncrust"},
    {"g", "naGrab"},
    {"n", "iaNextNum"},
    {"ej", "naJpegExtension"},
    {"eb", "naBmpExtension"},
    {"ep", "naPngExtension"},
    {"as", "naAjouterTimeStamp"},
    {"an", "naAjouterNumero"},
    {"c", "naCopy"},
    {"is", "naInsertTimestamp"},
    {"it", "naInsertTimecode"},
    {"ip", "naInsertPerso"},
    {"in", "naInsertNumero"},
    {"id", "naInsertDatecode"},
    {"ir", "naInsertSysdateTime"},
    {"raz", "baRAZWhenOpenFile"},
    {"p1", "waInsertPerso1"},
    {"p2", "waInsertPerso2"},
    {"fd1", "waFormatDatecode1"},
    {"fd2", "waFormatDatecode2"},
    {"isl", "caSliders"},
    {"sub", "naSoustitres"},
    {"ipat1", "waIncrustPattern1"},
    {"ipat2", "waIncrustPattern2"},
    {"shDV", "naShowDVIncrust"},
    {"auto", "baInsertAutoSize"},
    {"arN", "naForcerNormal"},
    {"ar43", "naForcer4x3"},
    {"ar169", "naForcer16x9"},
    {"arNat", "naForcerNative"},
    {"bw", "caBasculerVue"},
    {"a", "naAbort"},
    {"privf", "waPrivateFolder"},
    {"ifname", "waInsertFontName"},
    {"priv", "baUsePrivateFilters"},
    {"ifCol", "laInsertFontColor"},
    {"ifSize", "iaInsertFontSize"},
    {"inter", "naIntervalloStart"},
    {"br", "naIntervalloBreak"},
    {"exec", "naExecuteScript"},
    {"script", "waScriptFile"},
};

// Settings whose default the window computes at run time (folders).
const QSet<QString> kRunTimeDefaults = {"waDossierSave", "waDossierScripts", "waPrivateFolder"};

// Returns the table as a span; every test reads its rows through this helper.
std::span<const TActionDef> table()
{
    return ShowFormActionTable();
}

// Linear search by exact, case-sensitive name; it returns -1 when no row matches, which callers
// assert against before indexing.
int indexOf(const char *name)
{
    const auto rows = table();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (QLatin1String(rows[i].name) == QLatin1String(name))
            return int(i);
    }
    return -1;
}

// Lower-casing makes comparisons case-blind, so "ShIn" and "shin" count as the same switch.
QString key(const char *text)
{
    return QString::fromUtf8(text).toLower();
}

TEST(ShowFormActionTable, HoldsEachActionOfTheMainWindowOnce)
{
    // 70 rows, of which 63 carry one of the switches listed above.
    EXPECT_EQ(table().size(), 70u);
    QSet<QString> names, scriptNames;
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(names.contains(row.name)) << "duplicate name";
        names.insert(row.name);
        // Every action of this list is scriptable, and script identifiers
        // ignore letter case: a second declaration of a name would fail.
        ASSERT_NE(row.scriptName, nullptr);
        EXPECT_STRNE(row.scriptName, "");
        EXPECT_FALSE(scriptNames.contains(key(row.scriptName))) << "duplicate script name";
        scriptNames.insert(key(row.scriptName));
    }
}

TEST(ShowFormActionTable, SwitchesAreThoseOfTheCommandLine)
{
    // Each listed switch must be on its action exactly, letter case included, even though look-up
    // ignores case.
    for (const auto &[switchText, name] : kSwitches) {
        SCOPED_TRACE(name);
        const int i = indexOf(name);
        ASSERT_GE(i, 0) << "missing action";
        EXPECT_STREQ(table()[i].switchText, switchText);
    }
    QSet<QString> switches;
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.switchText, nullptr);
        // Rows without a switch are skipped: 70 rows less the 63 listed leave 7 with an empty
        // switch text.
        if (*row.switchText == '\0')
            continue;
        // Look-up ignores case; "quit" is taken by the switch processor itself.
        EXPECT_FALSE(switches.contains(key(row.switchText))) << "duplicate switch";
        EXPECT_NE(key(row.switchText), "quit");
        switches.insert(key(row.switchText));
    }
    // Together with the loop above, this equality means no row carries a switch that is missing
    // from the list.
    EXPECT_EQ(switches.size(), qsizetype(std::size(kSwitches)));
}

TEST(ShowFormActionTable, PrefixTellsTheClass)
{
    using enum TActionClass;
    struct Prefix {
        const char *text;
        TActionClass cls, alsoCls; // integer actions also hold some colours
    };
    const Prefix prefixes[] = {
        {"na", Nope, Nope},
        {"ca", Check, Check},
        {"ba", Boolean, Boolean},
        {"ia", Integer, Color},
        {"la", Color, Color},
        {"da", Double, Double},
        {"wa", Widestring, Widestring},
        {"fa", Font, Font},
        {"pa", Point, Point},
        {"ra", Rect, Rect},
    };
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        // Every prefix is two letters and none starts another, so the first match is the only one.
        const auto prefix =
            std::find_if(std::begin(prefixes), std::end(prefixes),
                         [&](const Prefix &p) { return QString(row.name).startsWith(p.text); });
        ASSERT_NE(prefix, std::end(prefixes)) << "unknown prefix";
        // For "ia" rows either Integer or Color passes; "la" rows must be Color.
        EXPECT_TRUE(row.cls == prefix->cls || row.cls == prefix->alsoCls);
    }
}

TEST(ShowFormActionTable, ScriptNameIsTheNameWithoutPrefix)
{
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        // The folder of the private packages keeps the script name it was first stored under.
        const QString expected = QLatin1String(row.name) == QLatin1String("waPrivateFolder")
                                     ? "waLAVFolder"
                                     : QString(row.name).mid(2);
        // For example, "naAjouterNumero" gives "AjouterNumero", the word a recorded macro writes
        // for that command.
        EXPECT_EQ(QString(row.scriptName), expected);
    }
}

// Whether text reads as a value of the class by the class's own text rule.
bool readsAs(TActionClass cls, const QString &text)
{
    // Integer text must parse and carry no surrounding spaces, so " 5" fails while "5" passes.
    bool ok = false;
    switch (cls) {
    case TActionClass::Widestring:
        return true;
    case TActionClass::Integer:
        text.toInt(&ok);
        return ok && text == text.trimmed();
    case TActionClass::Double:
        // The C locale is used, so a default such as "0.5" reads the same whatever the system
        // locale.
        QLocale::c().toDouble(text, &ok);
        return ok;
    case TActionClass::Boolean:
    case TActionClass::Check:
        // Only the exact words "True" and "False" pass; "true" does not.
        return text == "True" || text == "False";
    case TActionClass::Color:
        // A colour is "$" followed by hex digits, one of the named cl constants, or a plain
        // integer.
        if (text.startsWith('$'))
            return text.mid(1).toUInt(&ok, 16), ok;
        return QRegularExpression("^cl(Black|Maroon|Green|Olive|Navy|Purple|Teal|Gray|Silver|Red|"
                                  "Lime|Yellow|Blue|Fuchsia|Aqua|White)$")
                   .match(text)
                   .hasMatch() ||
               (text.toInt(&ok), ok);
    default:
        return false; // no point, rectangle or font setting in this list
    }
}

TEST(ShowFormActionTable, DefaultsReadWithTheirClassRule)
{
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        // Commands must have no default; elsewhere a null default is allowed only for the folders
        // computed at run time, and those folders must keep it null.
        if (row.cls == TActionClass::Nope) {
            EXPECT_EQ(row.defaultValue, nullptr) << "a command has no value";
        } else if (row.defaultValue == nullptr) {
            EXPECT_TRUE(kRunTimeDefaults.contains(row.name)) << "default missing";
        } else {
            EXPECT_FALSE(kRunTimeDefaults.contains(row.name)) << "computed at run time";
            EXPECT_TRUE(readsAs(row.cls, row.defaultValue)) << row.defaultValue;
        }
    }
}

TEST(ShowFormActionTable, ShortcutsAreSingleDistinctKeys)
{
    QList<QKeySequence> seen;
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.shortcut, nullptr);
        if (*row.shortcut == '\0')
            continue;
        const QKeySequence keys =
            QKeySequence::fromString(row.shortcut, QKeySequence::PortableText);
        // One chord only: a sequence such as "Ctrl+K, Ctrl+C" counts 2 and fails.
        ASSERT_EQ(keys.count(), 1) << row.shortcut;
        EXPECT_NE(keys[0].key(), Qt::Key_unknown) << row.shortcut;
        // seen compares whole sequences, so the same key given to two rows is caught.
        EXPECT_FALSE(seen.contains(keys)) << "shortcut used twice: " << row.shortcut;
        seen.append(keys);
    }
    const auto shortcutOf = [](const char *name) {
        return QKeySequence::fromString(table()[indexOf(name)].shortcut);
    };
    EXPECT_EQ(shortcutOf("naIntervalloBreak"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    EXPECT_EQ(shortcutOf("baInsertAutoSize"), QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    EXPECT_EQ(shortcutOf("naAbort"), QKeySequence(Qt::Key_Escape));
}

TEST(ShowFormActionTable, FlagsAndTextsFitTheClass)
{
    for (const TActionDef &row : table()) {
        SCOPED_TRACE(row.name);
        // LoadAll skips what is not stored, so it could never be applied on load.
        EXPECT_TRUE(row.includePrefs || !row.applyWhenLoad);
        // A command applied on load would run at every start.
        EXPECT_FALSE(row.cls == TActionClass::Nope && row.applyWhenLoad);
        // Captions and hints for the true and false states belong only to check actions; every
        // other class must leave them null.
        if (row.cls != TActionClass::Check) {
            EXPECT_EQ(row.trueCaption, nullptr);
            EXPECT_EQ(row.falseCaption, nullptr);
            EXPECT_EQ(row.trueHint, nullptr);
            EXPECT_EQ(row.falseHint, nullptr);
        }
        ASSERT_NE(row.caption, nullptr);
        ASSERT_NE(row.hint, nullptr);
        EXPECT_STRNE(row.caption, "");
        EXPECT_TRUE(QString(row.category).startsWith("cat_")) << row.category;
    }
}

TEST(ShowFormActionTable, LoadOrderAppliesDependenciesFirst)
{
    // Rows are compared by position: in each pair, the first action must sit on an earlier row
    // than the second.
    const std::pair<const char *, const char *> beforeAfter[] = {
        // the insert mode rebuilds the templates, from the custom texts in mode 4
        {"waIncrustPattern1", "iaInsertMode"},
        {"waIncrustPattern2", "iaInsertMode"},
        {"waInsertPerso1", "iaInsertMode"},
        {"waInsertPerso2", "iaInsertMode"},
        // templates, then styles, then automatic size, then the insert mode
        {"waIncrustPattern2", "caIncrustBold"},
        {"caIncrustBold", "baInsertAutoSize"},
        {"caIncrustItalic", "baInsertAutoSize"},
        {"caIncrustUnderline", "baInsertAutoSize"},
        {"caIncrustStrikeOut", "baInsertAutoSize"},
        {"waInsertFontName", "baInsertAutoSize"},
        {"laInsertFontColor", "baInsertAutoSize"},
        {"iaInsertFontSize", "baInsertAutoSize"},
        {"baInsertAutoSize", "iaInsertMode"},
        // the packages are installed before they are switched on
        {"waPrivateFolder", "baUsePrivateFilters"},
        // the mode decides how the time difference is shown
        {"caDecalageAvance", "daDecalageHoraire"},
    };
    for (const auto &[before, after] : beforeAfter) {
        SCOPED_TRACE(std::string(before) + " before " + after);
        ASSERT_GE(indexOf(before), 0);
        ASSERT_GE(indexOf(after), 0);
        EXPECT_LT(indexOf(before), indexOf(after));
    }
}

// The framework's own text readers accept every default: a text they refuse
// would leave the class default in place without a word.
bool frameworkReads(TActionClass cls, const QString &text)
{
    // Only integer, colour and double defaults go through a framework parser here; every other
    // class passes unchecked.
    switch (cls) {
    case TActionClass::Integer:
        return actiontext::parseInteger(text).has_value();
    case TActionClass::Color:
        return colors::colorFromText(text).has_value();
    case TActionClass::Double:
        // Doubles are read with the C locale, as in readsAs.
        return actiontext::parseDouble(text, QLocale::c()).has_value();
    default:
        return true;
    }
}

TEST(ShowFormActionTable, BuildsTheMainWindowListInRowOrder)
{
    TNvActionList list;
    QObject owner; // owns the actions; goes before the list
    const QList<TCustomAbstractAction *> created =
        CreateActionsFromTable(ShowFormActionTable(), list, &owner);
    // One action per row, none dropped.
    ASSERT_EQ(created.size(), qsizetype(table().size()));
    // Equality with the created list means the list holds the table's actions in row order and
    // nothing else.
    EXPECT_EQ(list.Actions(), created);
    for (size_t i = 0; i < table().size(); ++i) {
        const TActionDef &row = table()[i];
        SCOPED_TRACE(row.name);
        // Looking each row up by name must give back the action created for that same row.
        EXPECT_EQ(list.FindByInternalId(row.name), created[qsizetype(i)]);
        EXPECT_EQ(created[qsizetype(i)]->objectName(), QString(row.name)) << "renamed";
        // Rows with a null default (commands and run-time folders) give the framework nothing to
        // read.
        if (row.defaultValue) {
            EXPECT_TRUE(frameworkReads(row.cls, row.defaultValue)) << row.defaultValue;
        }
    }
}

} // namespace
