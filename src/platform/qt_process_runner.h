#pragma once

#include "platform/process_runner.h"

// The runner of the program: QProcess with an argument list.
class QtProcessRunner final : public ProcessRunner {
public:
    // A program that has not ended after this long is stopped and counts as failed.
    static constexpr int runTimeoutMs = 30000;

    QCoro::Task<Outcome> run(QString program, QStringList arguments) override;
    bool startDetached(const QString &program, const QStringList &arguments, QString *error = nullptr) override;
};
