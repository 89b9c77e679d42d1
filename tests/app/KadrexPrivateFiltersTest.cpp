// The private decoder packages as the program installs and withdraws them:
// their settings exist only while it runs, and a package without its
// settings file says so and the run goes on.
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "prefs/uRegistry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(KadrexPrivateFilters, SettingsAreGoneAfterTheProgramQuits)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QString output;
    const QString clip = fixtures::mediaFixture("indexed.mp4");
    EXPECT_EQ(testsupport::runProgram(testsupport::buildBinDir() + "/kadrex",
                                      {"/o=" + clip, "/quit"}, &output, 30000),
              0)
        << output.toStdString();
    TRegistryDb db(config.filePath("Norvane/registry.sqlite3"), false);
    EXPECT_TRUE(db.isOpen()) << "the settings were imported";
    EXPECT_FALSE(db.keyExists("Software\\NVR"));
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
