/*
 * Runs child programs with timeouts, waits on the event loop and caps file sizes for the tests.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace testsupport {

int runProgram(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot start within 10 s, or runs past timeoutMs and is killed, returns -1. A
    // crash also gives -1 through the exit status.
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // The merged output is read only after the program has ended.
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TProgramRun runProgramApart(const QString &program, const QStringList &arguments,
                            const QList<QPair<QString, QString>> &environment, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    TProgramRun run;
    // There is no separate start check: a program that fails to start also makes this wait fail,
    // leaving status -1 and both streams empty.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString buildBinDir()
{
    return QStringLiteral(KADREX_BIN_DIR);
}

int runKadrex(const QStringList &arguments, QString *output, int timeoutMs)
{
    // The folder lives until the test process ends. Setting it in this process's environment makes
    // every later child inherit it, not only kadrex.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return runProgram(buildBinDir() + QStringLiteral("/kadrex"), arguments, output, timeoutMs);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Events are handled in slices of up to 20 ms, and done() is checked once more after the
    // deadline.
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the process.
    // Only the soft limit changes.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_handler);
}

} // namespace testsupport
