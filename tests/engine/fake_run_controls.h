#pragma once

#include "engine/i_run_controls.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

class AbsAIEngine;

// The controls a road gets from its driver, as a record: each call becomes a line of `calls`, in
// order. A submission answers `submitAnswer`. The polls a road hands over (to startTaskPolls and
// tick) are kept, not run, so a test runs each itself (runHanded). An end marks the run finished,
// as the driver's does; timers and notices are the driver's and stay untouched.
class FakeRunControls : public IRunControls {
public:
    struct Handed {
        QString where;
        Poll poll;
        int periodMs = 0;
    };

    static inline const QString failureText = QStringLiteral("AI failed");

    // A run of these controls on `engine`, for a picture named "ai.png" in `folder`, whose
    // geometry asks for no crop.
    std::shared_ptr<Run> newRun(std::shared_ptr<AbsAIEngine> engine, const QString &folder);
    // Runs the poll handed over `index`-th (the last one by default) for `run`; true when it
    // threw, which the driver's tick counts as a failed poll.
    bool runHanded(const std::shared_ptr<Run> &run, qsizetype index = -1);
    // The driver of the runs goes.
    void vanish() { *alive = false; }

    void refreshStateProgress(EnumAIState state, double progress) override;
    void startFakeProgress(const std::shared_ptr<Run> &run) override;
    void fakeProgressStep() override;
    void queued(qint64 waitSeconds, std::optional<qint64> waitCount) override;
    QCoro::Task<std::optional<AITaskResult>> submitTask(std::shared_ptr<Run> run, Json map) override;
    void startTaskPolls(const std::shared_ptr<Run> &run, const char *where, Poll poll, int periodMs) override;
    void tick(const char *where, std::shared_ptr<Run> run, Poll poll) override;
    void finishSuccess(const std::shared_ptr<Run> &run) override;
    QCoro::Task<> finishFromServer(std::shared_ptr<Run> run) override;
    void fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText) override;
    void failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail = {}) override;
    QString failText() const override { return failureText; }
    void report(UsagePoint point, const std::shared_ptr<Run> &run, const QString &detail = {}) override;
    void showNoControlNetDialog() override;
    void showUploadFailDialog() override;

    static QString name(UsagePoint point);

    QStringList calls;
    std::optional<AITaskResult> submitAnswer;
    QList<Json> submitted;
    QList<Handed> handed;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    void record(const QString &call, const QString &detail = {});
};

// The calls as GoogleTest prints them when a comparison fails.
void PrintTo(const QStringList &calls, std::ostream *out);
