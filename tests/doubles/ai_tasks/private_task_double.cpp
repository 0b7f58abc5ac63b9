/*
 * Plays a task server inside a test: it accepts a task by form post, reports on it when polled and
 * lets it be cancelled. The constructor binds three handlers to paths on the shared HTTP server,
 * and requests pass through m_faults before a handler runs. submit() checks everything first, then
 * stores a task with a timeline frozen from the current settings; info() derives the state from
 * that timeline and the clock, so no timer runs. cancel() only sets a flag that info() reads. The
 * handlers meet in m_tasks, which is keyed by the decimal task id.
 */
#include "private_task_double.h"

#include "task_wire.h"

#include <limits>

namespace {

using Answer = HttpDoubleServer::Answer;
using Field = TaskWire::Field;
using Kind = TaskWire::Kind;

// The server's own envelope, for its answers and for the refusals it makes on purpose.
Answer envelope(int status, const std::string &msg, Json data = Json())
{
    // The status goes out twice, as the HTTP status and as "code" in the body, so the two agree
    // for refusals too; `data` is null unless given.
    return TaskWire::json(status, Json{{"code", status}, {"msg", msg}, {"data", std::move(data)}});
}

} // namespace

// The server becomes the QObject parent, so it deletes a double that still exists when it goes.
// The handlers keep a bare `this`, so no request may reach these paths once the double is gone.
PrivateTaskDouble::PrivateTaskDouble(HttpDoubleServer &server, const QString &basePath, DoubleClock *clock)
    : QObject(&server)
    , m_server(server)
    , m_basePath(basePath)
    , m_clock(clock ? clock : &m_ownClock)
{
    const QList<QPair<const char *, Answer (PrivateTaskDouble::*)(const RecordedRequest &)>> routes{
        {submitRoute, &PrivateTaskDouble::submit}, {infoRoute, &PrivateTaskDouble::info}, {cancelRoute, &PrivateTaskDouble::cancel}};
    for (const auto &[route, answer] : routes) {
        const QString name = QString::fromLatin1(route);
        server.route(pathOf(name), [this, name, answer](const RecordedRequest &request) {
            // Faults are looked up by the bare route name, without the base path, so
            // setFault(submitRoute, ...) works under any base. The handler is passed as a callable
            // because a fault that replaces the answer must leave the tasks untouched.
            return m_faults.answer(name, [&] { return (this->*answer)(request); });
        });
    }
}

std::optional<PrivateTaskDouble::Outcome> PrivateTaskDouble::outcomeFromName(const QString &name)
{
    static const QHash<QString, Outcome> names{
        {QStringLiteral("finishes"), Outcome::finishes},
        {QStringLiteral("fails"), Outcome::fails},
        {QStringLiteral("empty-output"), Outcome::emptyOutput},
        {QStringLiteral("stalls"), Outcome::stalls},
    };
    const auto found = names.constFind(name);
    return found == names.constEnd() ? std::nullopt : std::optional<Outcome>(*found);
}

QString PrivateTaskDouble::pathOf(const QString &route) const
{
    const QString path = m_basePath + route;
    // With an empty base path the cancel route would be an empty path, while a request to the
    // server's own address asks for "/".
    return path.isEmpty() ? QStringLiteral("/") : path;
}

QString PrivateTaskDouble::baseUrl() const
{
    return m_server.baseUrl() + m_basePath;
}

void PrivateTaskDouble::releaseHeld()
{
    // The largest qint64 serves as a limit no held body reaches, so nothing is left waiting.
    m_server.feedHeld(std::numeric_limits<qint64>::max());
}

void PrivateTaskDouble::setQueue(int waitAhead, int secondsPerTask)
{
    m_waitAhead = waitAhead;
    m_secondsPerTask = secondsPerTask;
}

// The pointer leads into m_tasks: a later submit may rehash the table and leave it dangling, so
// look the task up again after submitting.
const PrivateTaskDouble::PrivateTask *PrivateTaskDouble::task(const QString &id) const
{
    const auto found = m_tasks.constFind(id);
    return found == m_tasks.constEnd() ? nullptr : &*found;
}

QList<RecordedRequest> PrivateTaskDouble::requests(const QString &route) const
{
    return m_server.requestsTo(pathOf(route));
}

QList<Json> PrivateTaskDouble::details() const
{
    QList<Json> descriptors;
    for (const RecordedRequest &request : requests(QString::fromLatin1(submitRoute))) {
        const std::optional<Json> descriptor = TaskWire::descriptorOf(request.formValue(QStringLiteral("detail")).toStdString());
        // A submit whose detail cannot be decoded still adds a null entry, so index i here matches
        // index i of requests(submitRoute).
        descriptors.append(descriptor ? *descriptor : Json());
    }
    return descriptors;
}

Answer PrivateTaskDouble::submit(const RecordedRequest &request)
{
    if (Answer refusal; !TaskWire::isMethod(request, "POST", refusal))
        return refusal;
    // Form fields: a body of another type reads as no fields at all.
    const bool form = request.header("content-type").startsWith("application/x-www-form-urlencoded");
    Json fields = form ? TaskWire::pairsObject(request.form()) : Json::object();
    if (std::optional<Answer> refused =
            TaskWire::refuseFields(fields, "body", {Field{"task_type", Kind::text}, Field{"detail", Kind::text}}))
        return *refused;
    const QString type = QString::fromStdString(fields["task_type"].get<std::string>());
    if (!TaskPictures::taskTypes().contains(type))
        return envelope(400, "unknown task type " + type.toStdString());
    // The descriptor is decoded only after the type is known, and nothing is stored until the
    // pictures have been read as well: a refused submit uses up no id.
    std::optional<Json> descriptor = TaskWire::descriptorOf(fields["detail"].get<std::string>());
    if (!descriptor)
        return envelope(400, "detail is not base64 of a JSON object");
    TaskPictures::Job job = TaskPictures::read(type, *descriptor);
    // The detail is the more exact text; `errors` stands in when it is empty.
    if (job.error)
        return envelope(400, job.error->detail.empty() ? job.error->errors : job.error->detail);

    PrivateTask task;
    task.id = QString::number(m_nextId++);
    task.type = type;
    // Must come after TaskPictures::read(), which needs the pictures this call replaces with their
    // lengths.
    TaskWire::stripPictures(*descriptor, type);
    task.descriptor = std::move(*descriptor);
    task.job = std::move(job);
    // The settings are copied into the task, so later calls of setQueue(), setRunSeconds() or
    // setOutcome() leave it as it is.
    task.timeline.startMs = m_clock->nowMs();
    task.timeline.waitAhead = m_waitAhead;
    task.timeline.secondsPerTask = m_secondsPerTask;
    task.timeline.runSeconds = m_runSeconds;
    // Stalling is part of the timeline because it changes the progress itself; the other outcomes
    // matter to info() only once the task has finished.
    task.timeline.stalls = m_outcome == Outcome::stalls;
    task.outcome = m_outcome;
    // Copied before the move, since the reply below still needs the id.
    const QString id = task.id;
    m_tasks.insert(id, std::move(task));
    return envelope(200, "success", Json{{"task_id", id.toStdString()}});
}

Answer PrivateTaskDouble::info(const RecordedRequest &request)
{
    if (Answer refusal; !TaskWire::isMethod(request, "GET", refusal))
        return refusal;
    Json query = TaskWire::pairsObject(request.query());
    if (std::optional<Answer> refused = TaskWire::refuseFields(
            query, "query",
            {Field{"task_id", Kind::integer}, Field{"last_total", Kind::integer, true}, Field{"last_time", Kind::integer, true}}))
        return *refused;
    // The id is read as a number and written back in plain decimal, the form submit() used as the
    // key.
    const PrivateTask *found = task(QString::number(query["task_id"].get<qint64>()));
    if (!found)
        return envelope(404, "task not found");

    const qint64 now = m_clock->nowMs();
    const TaskTimeline &timeline = found->timeline;
    const bool finished = timeline.finished(now);
    int progress = timeline.progress(now);
    // Cancelling wins at any stage, even after the task has finished, whereas a failing task shows
    // -1 only at the end of its run.
    if (found->cancelled || (finished && found->outcome == Outcome::fails))
        progress = -1;
    // Rounds up to whole seconds, so a task still running does not report 0: 4001 ms left gives
    // 5000 / 1000 = 5, and 4000 ms gives 4999 / 1000 = 4.
    const int secondsLeft = finished || progress < 0 ? 0 : int((timeline.runEndMs() - now + 999) / 1000);
    Json data{{"total", timeline.waitAhead + 1},
              {"progress", progress},
              {"sort", timeline.waitCount(now)},
              {"time", secondsLeft},
              {"output", nullptr},
              {"wait_count", timeline.waitCount(now)}};
    // The clock is told after the reply's values are taken, so this poll describes the time before
    // any step and the next one sees the step. Refused polls and unknown ids return earlier and do
    // not count.
    m_clock->polled();
    if (progress < 0 || !finished)
        return envelope(200, "success", std::move(data));
    if (found->outcome == Outcome::emptyOutput) {
        data["output"] = "";
        return envelope(200, "success", std::move(data));
    }
    // The picture is made and encoded on a worker thread, as the server renders off its loop.
    Answer answer;
    // The job is copied because the closure runs on another thread, where m_tasks may have changed
    // meanwhile. It moves `data` out, so it is good for one call.
    answer.later = [data = std::move(data), job = found->job]() mutable {
        data["output"] = TaskPictures::png(TaskPictures::result(job)).toBase64().toStdString();
        return envelope(200, "success", std::move(data));
    };
    return answer;
}

Answer PrivateTaskDouble::cancel(const RecordedRequest &request)
{
    if (Answer refusal; !TaskWire::isMethod(request, "POST", refusal))
        return refusal;
    Json fields = TaskWire::pairsObject(request.form());
    if (std::optional<Answer> refused = TaskWire::refuseFields(fields, "body", {Field{"task_id", Kind::integer}}))
        return *refused;
    const auto found = m_tasks.find(QString::number(fields["task_id"].get<qint64>()));
    if (found == m_tasks.end())
        return envelope(404, "task not found");
    // The task stays in the table, so later polls still find it and report -1; cancelling twice
    // succeeds twice.
    found->cancelled = true;
    return envelope(200, "success", Json{{"task_id", found->id.toStdString()}});
}

#include "moc_private_task_double.cpp"
