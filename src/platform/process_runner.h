#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Starting other programs. Every program is started from an argument list, never through a
// shell, so no text that reaches an argument can become a command. Tests put a recording runner
// in its place.
class ProcessRunner {
public:
    static constexpr const char *serviceName = "ProcessRunner";

    struct Outcome {
        bool started = false;  // false: the program could not be started (error says why)
        int exitCode = -1;
        QString output;        // standard output, as UTF-8
        QString error;
    };

    virtual ~ProcessRunner() = default;

    // Runs `program` and waits for it to end, without blocking the UI thread.
    virtual QCoro::Task<Outcome> run(QString program, QStringList arguments) = 0;

    // Starts `program` and leaves it running on its own. False, with `error` filled when given,
    // when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments, QString *error = nullptr) = 0;
};
