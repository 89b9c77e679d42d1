// The program keeps its settings in a portable ini file from one run to the
// next: kadrex is copied beside a Kadrex.ini in a temporary folder and run
// without a screen, driven by its command line.

#include "MediaFixtures.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"
#include "prefs/uProductInfo.h"
#include "prefs/uRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {

// Runs the built kadrex as a child process against settings stores in a temporary folder, then
// reads back what each store holds. SetUp copies the executable and its LAV and ffdshow package
// folders into the stores' program folder and points the config folder and the Qt platform at the
// temporary, screenless setup. Each test first seeds an ini file or a registry database, or
// neither, which decides where the run saves. It then drives one or more runs with switches ending
// in /quit and checks the result through TIniPreferencesMan, TRegistryDb or the program's output.
// run demands exit status 0, while runStatus and runAsUser return the status for runs that must
// fail.
class KadrexRun : public ::testing::Test
{
protected:
    TempStores stores;
    QString exe;

    void SetUp() override
    {
        exe = stores.exeFolder() + QStringLiteral("/kadrex");
        // The copy must succeed before anything else: every later check reads files beside this
        // copy, and the saved ExeName is this path.
        ASSERT_TRUE(QFile::copy(testsupport::buildBinDir() + QStringLiteral("/kadrex"), exe));
        // A portable installation carries its private decoder packages along.
        for (const QString &package : {QStringLiteral("LAV"), QStringLiteral("ffdshow")}) {
            const QDir from(testsupport::buildBinDir() + QLatin1Char('/') + package);
            const QDir to(stores.exeFolder() + QLatin1Char('/') + package);
            ASSERT_TRUE(to.mkpath(QStringLiteral(".")));
            for (const QString &name : from.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(from.filePath(name), to.filePath(name)));
        }
        // Set in this process's environment, from which every run is launched, so no run reads or
        // writes configuration outside the temporary folder.
        qputenv("XDG_CONFIG_HOME", stores.dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    void run(const QStringList &arguments)
    {
        QString output;
        // The program's combined output is attached to the failure message, so a non-zero status
        // shows why.
        ASSERT_EQ(testsupport::runProgram(exe, arguments, &output, 60000), 0)
            << output.toStdString();
    }
    // The exit status; stdout and stderr in *output.
    int runStatus(const QStringList &arguments, QString *output)
    {
        return testsupport::runProgram(exe, arguments, output, 60000);
    }
    // The values of [ShowForm] as the ini backend reads them.
    QString iniValue(const QString &name)
    {
        TIniPreferencesMan ini(stores.iniFile());
        ini.OpenKey(QStringLiteral("ShowForm"), false);
        // Starts as a marker that no expected value equals, so a name ReadString does not fill
        // fails the comparison visibly.
        QString text = QStringLiteral("<missing>");
        ini.ReadString(name, text);
        return text;
    }
    // The program as a user who cannot write write-protected files: root
    // writes them anyway, so as root it runs as nobody.
    int runAsUser(const QStringList &arguments, QString *output)
    {
        // Without root the read-only permission already binds the run, so no change of user is
        // needed.
        if (geteuid() != 0)
            return runStatus(arguments, output);
        // Each folder under the temporary root is opened up before the drop in privileges, so the
        // unprivileged run can still reach the stores and write beside the read-only file.
        for (QDirIterator it(stores.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (QFileInfo(path).isDir())
                QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
        }
        QFile::setPermissions(stores.dir.path(), QFileDevice::Permissions(0x7777));
        // Set only for this run and unset right after, so the run's cache lands inside the
        // opened-up temporary folder.
        qputenv("XDG_CACHE_HOME", stores.dir.filePath(QStringLiteral("cache")).toUtf8());
        // setpriv swaps the real and effective user and group and clears supplementary groups
        // before exec, so root's rights do not leak into the child.
        const int status = testsupport::runProgram(
            QStringLiteral("setpriv"),
            QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", exe} + arguments,
            output, 60000);
        qunsetenv("XDG_CACHE_HOME");
        return status;
    }
    QStringList section(const QStringList &lines, const QString &header)
    {
        const qsizetype at = lines.indexOf(header);
        QStringList values;
        // indexOf gives -1 for a missing header, and the at >= 0 test then ends the loop at once,
        // returning an empty list. Otherwise lines are collected up to the next one starting with
        // '['; for {"[]","[ShowForm]","Digits=5","[X]"} the result is {"Digits=5"}.
        for (qsizetype i = at + 1; at >= 0 && i < lines.size() && !lines[i].startsWith('['); ++i)
            values << lines[i];
        return values;
    }
};

TEST_F(KadrexRun, SettingsSurviveInThePortableIniFile)
{
    // A file holding only an empty section header is enough for the program to choose the portable
    // ini store.
    stores.writeFile(stores.iniFile(), "[]\r\n");
    run({QStringLiteral("/p1=hello world"), QStringLiteral("/dig=5"), QStringLiteral("/ci=false"),
         QStringLiteral("/quit")});

    const QByteArray bytes = stores.readFile(stores.iniFile());
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE[\0]\0\r\0\n\0")); // UTF-16LE, BOM, CR LF
    ASSERT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    const QStringList lines = TIniPreferencesMan::Decode(bytes);
    // Skips the two-byte BOM, reads the rest as (size - 2) / 2 UTF-16 units, and removes every CR
    // LF pair, so any line feed left over was written bare.
    EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                    (bytes.size() - 2) / 2)
                     .remove(QStringLiteral("\r\n"))
                     .contains(QLatin1Char('\n'))); // no bare line feeds
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("[]"));
    EXPECT_EQ(lines[1], QStringLiteral("Version=Kadrex 6.2.1 en by Norvane"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Last saving=")));
    EXPECT_EQ(lines[3], QStringLiteral("ExeName=") + exe);
    const QStringList showForm = section(lines, QStringLiteral("[ShowForm]"));
    EXPECT_TRUE(showForm.contains(QStringLiteral("InsertPerso1=hello world")));
    EXPECT_TRUE(showForm.contains(QStringLiteral("Digits=5")));
    EXPECT_TRUE(showForm.contains(QStringLiteral("ConfirmerImage=False")));

    // This run sets only NextNum, so Digits and InsertPerso1 must have been read from the file and
    // written back.
    run({QStringLiteral("/n=7"), QStringLiteral("/quit")});
    const QStringList again = section(stores.iniLines(), QStringLiteral("[ShowForm]"));
    EXPECT_TRUE(again.contains(QStringLiteral("Digits=5")));
    EXPECT_TRUE(again.contains(QStringLiteral("NextNum=7")));
    EXPECT_TRUE(again.contains(QStringLiteral("InsertPerso1=hello world")));
}

TEST_F(KadrexRun, SettingsSurviveInTheRegistryStore)
{
    const QString key = QStringLiteral("Software\\Norvane\\Kadrex");
    // Creating the key gives the run a registry database to save into, which it uses instead of an
    // ini file.
    TRegistryDb(stores.dbFile()).createKey(key);
    run({QStringLiteral("/dig=5"), QStringLiteral("/quit")});
    run({QStringLiteral("/n=7"), QStringLiteral("/quit")});
    TRegistryDb db(stores.dbFile());
    EXPECT_EQ(db.value(key, QStringLiteral("Version"))->toString(), product::versionText());
    EXPECT_EQ(db.value(key + QStringLiteral("\\ShowForm"), QStringLiteral("Digits")),
              TRegValue::fromDword(5));
    EXPECT_EQ(db.value(key + QStringLiteral("\\ShowForm"), QStringLiteral("NextNum")),
              TRegValue::fromDword(7));
    EXPECT_FALSE(QFile::exists(stores.iniFile()));
}

// A line break in a text must not cut the file: every setting written by
// three runs comes back, in both stores.
TEST_F(KadrexRun, TextsWithLineBreaksKeepEverySetting)
{
    const QString key = QStringLiteral("Software\\Norvane\\Kadrex");
    for (const bool portable : {true, false}) {
        SCOPED_TRACE(portable ? "ini" : "registry");
        if (portable)
            stores.writeFile(stores.iniFile(), "[]\r\n");
        else
            TRegistryDb(stores.dbFile()).createKey(key);
        // Three runs each set different settings; each save must keep what the earlier runs
        // stored.
        run({"/p2=keep", "+isl", "/idelai=42", "/quit"});
        // The text holds a bare LF, a line that looks like a section header and a CR LF followed
        // by a Digits entry; stored raw it would cut the section and plant a false Digits value.
        run({"/p1=a\n[X]\r\nDigits=9", "/quit"});
        // A later Digits of 6 must win over the 9 hidden in the text.
        run({"/dig=6", "/quit"});
        const std::pair<QString, QString> expected[] = {{"InsertPerso1", "a\n[X]\r\nDigits=9"},
                                                        {"InsertPerso2", "keep"},
                                                        {"Sliders", "True"},
                                                        {"IntervalloDelai", "42"},
                                                        {"Digits", "6"}};
        for (const auto &[name, value] : expected) {
            if (portable) {
                EXPECT_EQ(iniValue(name), value) << name.toStdString();
            } else {
                const auto stored =
                    TRegistryDb(stores.dbFile()).value(key + QStringLiteral("\\ShowForm"), name);
                ASSERT_TRUE(stored) << name.toStdString();
                // A registry value is either a string, used as it is, or a DWORD, shown as a
                // signed 32-bit number; so Sliders, True in the ini, reads as 1 here.
                const QString text = stored->toString().value_or(
                    QString::number(qint32(stored->toDword().value_or(0))));
                EXPECT_EQ(text, name == "Sliders" ? "1" : value) << name.toStdString();
            }
        }
        if (portable) {
            EXPECT_FALSE(stores.iniLines().contains(QStringLiteral("[X]")));
            // Removed so the registry pass runs with no ini file beside the program.
            QFile::remove(stores.iniFile());
        }
    }
}

TEST_F(KadrexRun, ADamagedIniLineIsSkippedAndTheRestKept)
{
    QByteArray bytes = TIniPreferencesMan::Encode({"[]", "[ShowForm]", "Digits=7"});
    // Fourteen bytes: the eight of "Bad=", the two of a lone 0xD800 code unit in little-endian
    // order, and the four of CR LF.
    bytes += QByteArray("B\0a\0d\0=\0\x00\xD8\r\0\n\0", 14); // half a surrogate pair
    // mid(2) drops the first two bytes, where a saved file carries its byte order mark, so the
    // appended line joins without one.
    bytes += TIniPreferencesMan::Encode({"NextNum=40"}).mid(2);
    stores.writeFile(stores.iniFile(), bytes);
    QString output;
    EXPECT_EQ(runStatus({"/lf=0", "/quit"}, &output), 1); // a switch, so that /quit counts
    EXPECT_TRUE(output.contains(QStringLiteral("line 4 of %1").arg(stores.iniFile())))
        << output.toStdString();
    EXPECT_EQ(iniValue("Digits"), "7");
    EXPECT_EQ(iniValue("NextNum"), "40");
    const qint64 size = QFileInfo(stores.iniFile()).size();
    run({"/lf=0", "/quit"}); // nothing damaged any more: no message, no growth
    EXPECT_EQ(QFileInfo(stores.iniFile()).size(), size);
    EXPECT_EQ(stores.iniLines().count(QStringLiteral("[ShowForm]")), 1);
    EXPECT_EQ(iniValue("NextNum"), "40");
}

TEST_F(KadrexRun, AReadOnlyRegistryStoreIsReportedAndFailsTheRun)
{
    const QString key = QStringLiteral("Software\\Norvane\\Kadrex");
    TRegistryDb(stores.dbFile()).createKey(key);
    run({"/dig=4", "/quit"});
    // Read-only for owner, group and others, so the next save can only fail.
    ASSERT_TRUE(QFile::setPermissions(
        stores.dbFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString output;
    // Exactly one save report is expected, with status 1.
    EXPECT_EQ(runAsUser({"/dig=3", "/quit"}, &output), 1) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("could not be saved")), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("read-only"))) << output.toStdString();
    // Digits still holds the 4 saved by the run before the file was made read-only.
    EXPECT_EQ(TRegistryDb(stores.dbFile(), false)
                  .value(key + QStringLiteral("\\ShowForm"), QStringLiteral("Digits")),
              TRegValue::fromDword(4));
}

// A file size limit of zero stands for a full disk.
TEST_F(KadrexRun, AFailedIniSaveIsReportedOnceAndFailsTheRun)
{
    stores.writeFile(stores.iniFile(), TIniPreferencesMan::Encode({"[]"}));
    const QByteArray before = stores.readFile(stores.iniFile());
    QString output;
    // sh -c ignores SIGXFSZ so an oversized write fails instead of killing the process, sets the
    // file size limit to 0, then execs the program with the switches that follow it ($0 is exe).
    const int status = testsupport::runProgram(
        QStringLiteral("sh"),
        {"-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"", exe, "/dig=5", "/quit"}, &output,
        60000);
    EXPECT_EQ(status, 1) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("could not be saved")), 1) << output.toStdString();
    // The failed save must leave the earlier file byte for byte as it was.
    EXPECT_EQ(stores.readFile(stores.iniFile()), before);
}

TEST_F(KadrexRun, NumbersOutsideTheNotationAreRefusedAndTheSettingKept)
{
    stores.writeFile(stores.iniFile(), "[]\r\n");
    run({"/dh=2.5", "/quit"});
    QString output;
    // Each refused value is reported by itself, and the run exits with status 1.
    EXPECT_EQ(runStatus({"/dh=1,500", "/dh=nan", "/dh=inf", "/dig=1,5", "/quit"}, &output), 1);
    for (const char *refused : {"/dh=1,500", "/dh=nan", "/dh=inf", "/dig=1,5"})
        EXPECT_TRUE(output.contains(QStringLiteral("%1 refused").arg(refused)))
            << output.toStdString();
    EXPECT_EQ(iniValue("DecalageHoraire"), "2.5");
    // Digits keeps 3, the value stored before the refused /dig=1,5.
    EXPECT_EQ(iniValue("Digits"), "3");
}

// The folders default to the user's pictures and documents folders and to
// the executable's own; a folder stored empty counts as none.
TEST_F(KadrexRun, FolderDefaultsAreComputedWhenNoneIsStored)
{
    const QString home = stores.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Pictures"));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    const QByteArray savedHome = qgetenv("HOME");
    // HOME is redirected only for this run and restored before the checks, so later tests keep the
    // real one.
    qputenv("HOME", home.toUtf8());
    stores.writeFile(stores.iniFile(),
                     TIniPreferencesMan::Encode({"[]", "[ShowForm]", "DossierSave=", "waLAVFolder=",
                                                 "DossierScripts=/my/scripts"}));
    run({"/lf=0", "/quit"});
    qputenv("HOME", savedHome);
    EXPECT_EQ(iniValue("DossierSave"), home + QStringLiteral("/Pictures"));
    EXPECT_EQ(iniValue("DossierScripts"), QStringLiteral("/my/scripts"));
    // The empty waLAVFolder falls back to the executable's folder with a trailing slash, while
    // DossierScripts, stored non-empty, is kept as written.
    EXPECT_EQ(iniValue("waLAVFolder"), stores.exeFolder() + QStringLiteral("/"));
}

TEST_F(KadrexRun, WithoutAStoreNothingIsWrittenAndStderrSaysSo)
{
    // No ini file or database was seeded, so the run has no store to save into, yet it still exits
    // with 0.
    QString output;
    ASSERT_EQ(testsupport::runProgram(exe, {QStringLiteral("/dig=5"), QStringLiteral("/quit")},
                                      &output, 60000),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("nothing was saved or deleted")))
        << output.toStdString();
    EXPECT_FALSE(QFile::exists(stores.iniFile()));
    EXPECT_FALSE(QFile::exists(stores.dbFile()));
}

} // namespace

TEST_F(KadrexRun, OpenedVideosAreRecentAndReopenWhileFailedOnesFailTheRun)
{
    stores.writeFile(stores.iniFile(), "[]\r\n");
    const QString clip = fixtures::mediaFixture(QStringLiteral("indexed.mkv"));
    run({QStringLiteral("/o=") + clip, QStringLiteral("/quit")});
    // The opened clip becomes the first recent file and the current file.
    EXPECT_EQ(iniValue(QStringLiteral("RecentFilename1")), clip);
    EXPECT_EQ(iniValue(QStringLiteral("CurrentFileName")), clip);
    // Reopened at start: still the current file when the next run saves.
    run({QStringLiteral("/quit")});
    EXPECT_EQ(iniValue(QStringLiteral("CurrentFileName")), clip);

    // A path that does not exist and a file whose content is not a playable video.
    for (const QString &bad : {stores.dir.filePath(QStringLiteral("missing.avi")),
                               fixtures::mediaFixture(QStringLiteral("random.avi"))}) {
        QString output;
        EXPECT_EQ(runStatus({QStringLiteral("/o=") + bad, QStringLiteral("/quit")}, &output), 1);
        // One report per failed file, and the recent list stays on the clip that opened.
        EXPECT_EQ(output.count(QStringLiteral("Cannot open ")), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(bad)) << output.toStdString();
        EXPECT_EQ(iniValue(QStringLiteral("RecentFilename1")), clip)
            << "a failed file is not recent";
    }
}
