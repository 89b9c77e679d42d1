// The private decoder packages as the program installs and withdraws them:
// their settings exist only while it runs, and a package without its
// settings file says so and the run goes on.
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "prefs/uRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(KadrexPrivateFilters, SettingsAreGoneAfterTheProgramQuits)
{
    // With a store the user had before, and with none: the packages' key goes
    // either way, and a store that only the packages made goes with it.
    for (const bool storeBefore : {true, false}) {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString store = config.filePath("Norvane/registry.sqlite3");
        if (storeBefore) {
            QDir().mkpath(config.filePath("Norvane"));
            TRegistryDb before(store);
            ASSERT_TRUE(before.createKey("Software\\Other"));
            ASSERT_TRUE(before.setValue("Software\\Other", "kept", TRegValue::fromDword(7)));
        }
        QString output;
        const QString clip = fixtures::mediaFixture("indexed.mp4");
        EXPECT_EQ(testsupport::runProgram(testsupport::buildBinDir() + "/kadrex",
                                          {"/o=" + clip, "/quit"}, &output, 30000),
                  0)
            << output.toStdString();
        EXPECT_EQ(QFile::exists(store), storeBefore);
        TRegistryDb db(store, false);
        EXPECT_FALSE(db.keyExists("Software\\NVR"));
        if (storeBefore) {
            EXPECT_EQ(db.value("Software\\Other", "kept"), TRegValue::fromDword(7));
        }
    }
}

TEST(KadrexPrivateFilters, AMissingSettingsFileIsToldAndTheRunGoesOn)
{
    QTemporaryDir config, empty;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QString output;
    EXPECT_EQ(testsupport::runProgram(testsupport::buildBinDir() + "/kadrex",
                                      {"/privf=" + empty.path() + "/", "/dig=5", "/quit"}, &output,
                                      30000),
              1);
    EXPECT_TRUE(output.contains("kadrex: Unable to install LAV private filters\n"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("kadrex: Cannot install ffdshow private filters\n"))
        << output.toStdString();
}

} // namespace
