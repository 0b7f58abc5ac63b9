#pragma once

#include "platform/process_runner.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Records every program a test's code starts and answers each run from a table by program name
// (a program not in the table could not be started).
class RecordingProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool detached = false;
    };

    QMap<QString, Outcome> answers;
    bool detachedStarts = true;
    QList<Call> calls;

    QCoro::Task<Outcome> run(QString program, QStringList arguments) override
    {
        calls.append({program, arguments, false});
        Outcome outcome;
        if (answers.contains(program))
            outcome = answers.value(program);
        else
            outcome.error = QStringLiteral("no such program: ") + program;
        co_return outcome;
    }

    bool startDetached(const QString &program, const QStringList &arguments, QString *error) override
    {
        calls.append({program, arguments, true});
        if (!detachedStarts && error)
            *error = QStringLiteral("refused");
        return detachedStarts;
    }

    static Outcome answer(const QString &output)
    {
        Outcome outcome;
        outcome.started = true;
        outcome.exitCode = 0;
        outcome.output = output;
        return outcome;
    }
};
