/*
 * Turns what a road asks of its driver into text lines and kept values that a test can compare.
 * Most calls go through record(), which adds one line to `calls`; submissions go to `submitted`
 * instead. Polls are stored in `handed` and run only when the test calls runHanded(). The calls
 * that end a run set its `finished` flag before adding their line.
 */
#include "fake_run_controls.h"

#include "engine/abs_ai_engine.h"
#include "support/test_support.h"

#include <stdexcept>

// Each run is given the same `alive` pointer, the one whose value vanish() sets to false.
std::shared_ptr<FakeRunControls::Run> FakeRunControls::newRun(std::shared_ptr<AbsAIEngine> engine,
                                                              const QString &folder)
{
    auto run = std::make_shared<Run>(1, alive);
    // The kind must be read before the next line, which moves `engine` away and leaves it null.
    run->kind = engine->kind();
    run->engine = std::move(engine);
    run->params.pid = QStringLiteral("1700000000001");
    run->params.type = AIOperateKey::similarity_graph;
    run->params.outputFolder = folder;
    run->params.ai_file_name = QStringLiteral("ai.png");
    run->config.size_ai = {300, 200};
    run->config.size_expend = {300, 200};
    return run;
}

bool FakeRunControls::runHanded(const std::shared_ptr<Run> &run, qsizetype index)
{
    // Thrown outside the try block, so a test that expected a poll fails instead of seeing a
    // failed poll.
    if (handed.isEmpty())
        throw std::logic_error("no poll was handed over");
    // Any negative index means the last poll: with three handed over, -1 picks index 2. An index
    // beyond the list is not checked here.
    const Handed &polled = handed.at(index < 0 ? handed.size() - 1 : index);
    try {
        // The poll gets the run passed by the test, not the one it was handed over with, which is
        // not kept.
        TestSupport::runTask(polled.poll(run));
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

void FakeRunControls::record(const QString &call, const QString &detail)
{
    calls.append(detail.isEmpty() ? call : call + QLatin1Char(' ') + detail);
}

void FakeRunControls::refreshStateProgress(EnumAIState state, double progress)
{
    // Only the part of the state's text after its last dot is kept; a text ending in ".done" at
    // 0.5 would give "state done 0.5".
    record(QStringLiteral("state"), enumAIStateText(state).section(QLatin1Char('.'), -1) + QLatin1Char(' ')
                                        + QString::number(progress));
}

void FakeRunControls::startFakeProgress(const std::shared_ptr<Run> &)
{
    record(QStringLiteral("fake progress"));
}

void FakeRunControls::fakeProgressStep()
{
    record(QStringLiteral("step"));
}

void FakeRunControls::queued(qint64 waitSeconds, std::optional<qint64> waitCount)
{
    // A missing count is written as a dash, so "queued 30 -" differs from "queued 30 0".
    record(QStringLiteral("queued"),
           QString::number(waitSeconds) + QLatin1Char(' ') + (waitCount ? QString::number(*waitCount) : QStringLiteral("-")));
}

QCoro::Task<std::optional<AITaskResult>> FakeRunControls::submitTask(std::shared_ptr<Run>, Json map)
{
    // The same answer is given to every submission until the test changes `submitAnswer`, which
    // starts out with no value.
    submitted.append(std::move(map));
    co_return submitAnswer;
}

void FakeRunControls::startTaskPolls(const std::shared_ptr<Run> &, const char *where, Poll poll, int periodMs)
{
    // The name is copied into a QString, so the caller's text need not outlive the call.
    handed.append({QString::fromLatin1(where), std::move(poll), periodMs});
    record(QStringLiteral("polls"), QString::fromLatin1(where) + QLatin1Char(' ') + QString::number(periodMs));
}

void FakeRunControls::tick(const char *where, std::shared_ptr<Run>, Poll poll)
{
    // The period of 0 marks a single tick in `handed`, which has no repeat time of its own.
    handed.append({QString::fromLatin1(where), std::move(poll), 0});
    record(QStringLiteral("tick"), QString::fromLatin1(where));
}

void FakeRunControls::finishSuccess(const std::shared_ptr<Run> &run)
{
    run->finished = true;
    record(QStringLiteral("finish"));
}

QCoro::Task<> FakeRunControls::finishFromServer(std::shared_ptr<Run> run)
{
    run->finished = true;
    record(QStringLiteral("finish from server"));
    // Without this statement the function would not be a coroutine and would have to build a task
    // to return.
    co_return;
}

void FakeRunControls::fail(const std::shared_ptr<Run> &run, const QString &message, const QString &usageText)
{
    run->finished = true;
    const QString usage = usageText.isEmpty() ? QString() : QLatin1Char(' ') + usageText;
    // The quotes keep an empty message visible: it gives "fail ''", with the usage text after it
    // if there is one.
    record(QStringLiteral("fail"), QLatin1Char('\'') + message + QLatin1Char('\'') + usage);
}

void FakeRunControls::failAt(const std::shared_ptr<Run> &run, UsagePoint point, const QString &detail)
{
    run->finished = true;
    record(QStringLiteral("failAt ") + name(point), detail);
}

void FakeRunControls::report(UsagePoint point, const std::shared_ptr<Run> &, const QString &detail)
{
    record(QStringLiteral("report ") + name(point), detail);
}

void FakeRunControls::showNoControlNetDialog()
{
    record(QStringLiteral("no controlnet dialog"));
}

void FakeRunControls::showUploadFailDialog()
{
    record(QStringLiteral("upload fail dialog"));
}

// The calls contain blanks themselves, so a bar parts them: [fake progress | finish].
void PrintTo(const QStringList &calls, std::ostream *out)
{
    *out << '[' << calls.join(QStringLiteral(" | ")).toStdString() << ']';
}

QString FakeRunControls::name(UsagePoint point)
{
    switch (point) {
    case UsagePoint::webSuccess: return QStringLiteral("webSuccess");
    case UsagePoint::taskSuccess: return QStringLiteral("taskSuccess");
    case UsagePoint::machineSuccess: return QStringLiteral("machineSuccess");
    case UsagePoint::webFailed: return QStringLiteral("webFailed");
    case UsagePoint::webError: return QStringLiteral("webError");
    case UsagePoint::uploadFailed: return QStringLiteral("uploadFailed");
    case UsagePoint::cloudRefused: return QStringLiteral("cloudRefused");
    case UsagePoint::privateRefused: return QStringLiteral("privateRefused");
    case UsagePoint::submitError: return QStringLiteral("submitError");
    case UsagePoint::cloudTaskFailed: return QStringLiteral("cloudTaskFailed");
    case UsagePoint::privateFailed: return QStringLiteral("privateFailed");
    case UsagePoint::machineRefused: return QStringLiteral("machineRefused");
    case UsagePoint::machineFailed: return QStringLiteral("machineFailed");
    case UsagePoint::downloadFailed: return QStringLiteral("downloadFailed");
    case UsagePoint::outputMissing: return QStringLiteral("outputMissing");
    case UsagePoint::machineCropFailed: return QStringLiteral("machineCropFailed");
    case UsagePoint::privateCropFailed: return QStringLiteral("privateCropFailed");
    case UsagePoint::smallCopyFailed: return QStringLiteral("smallCopyFailed");
    case UsagePoint::pollError: return QStringLiteral("pollError");
    }
    // Reached only by a value that no case names. Leaving out a default lets compilers that check
    // enum switches point out a new value.
    return QStringLiteral("?");
}
