/*
 * Runs a program to its end without blocking the event loop, or launches one detached that lives
 * on after the call.
 */
#include "platform/qt_process_runner.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <memory>

// The parameters are taken by value because the coroutine goes on after the caller's statement has
// ended. A nonzero exit code is no error here: it is handed back in exitCode.
QCoro::Task<ProcessRunner::Outcome> QtProcessRunner::run(QString program, QStringList arguments)
{
    Outcome outcome;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    const bool started = co_await qCoro(*process).start();
    if (!started) {
        outcome.error = process->errorString();
        co_return outcome;
    }
    const bool finished = co_await qCoro(*process).waitForFinished(std::chrono::milliseconds(runTimeoutMs));
    if (!finished) {
        process->kill();
        outcome.error = QStringLiteral("%1 did not end within %2 ms").arg(program).arg(runTimeoutMs);
        co_return outcome;
    }
    // A crash clears started although the program did run, so started with an empty error means a
    // normal exit.
    outcome.started = process->exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process->exitCode();
    outcome.output = QString::fromUtf8(process->readAllStandardOutput());
    if (!outcome.started)
        outcome.error = process->errorString();
    co_return outcome;
}

bool QtProcessRunner::startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Photoshop must outlive this window and must not inherit its console.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (process.startDetached(&pid))
        return true;
    // The error text is optional; a caller may pass null.
    if (error)
        *error = process.errorString();
    return false;
}
