/*
 * Both entry points append to one list in call order, then hand back what the test set beforehand.
 */
#pragma once

#include "platform/process_runner.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records every program it is asked to run and answers as told, starting nothing.
class RecordingProcessRunner : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool detached = false;
    };

    QList<Call> calls;
    // What run() returns, whatever startSucceeds says; that flag steers startDetached() alone.
    Outcome answer{true, 0, {}, {}};
    bool startSucceeds = true;

    QCoro::Task<Outcome> run(QString program, QStringList arguments) override
    {
        calls.append({program, arguments, false});
        co_return answer;
    }
    bool startDetached(const QString &program, const QStringList &arguments, QString *error) override
    {
        calls.append({program, arguments, true});
        // The text is written on failure, and just when the caller passed a pointer for it.
        if (!startSucceeds && error)
            *error = QStringLiteral("could not start");
        return startSucceeds;
    }
};
