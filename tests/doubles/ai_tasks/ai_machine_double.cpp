/*
 * Plays an AI machine for tests, on three routes of an HttpDoubleServer: submit() takes a task,
 * taskInfo() reports its progress and download() delivers its picture. Tasks are kept in m_tasks
 * by id, and their progress is worked out from the clock at each request, so no timer runs here.
 * The outcome set when a task is handed over decides how its later requests are answered. Each
 * route goes through m_faults, which stands between the server and the route's own answer.
 */
#include "ai_machine_double.h"

#include "task_wire.h"

#include <QUrl>

namespace {

using Answer = HttpDoubleServer::Answer;
using Field = TaskWire::Field;
using Kind = TaskWire::Kind;

} // namespace

// The server becomes the QObject parent and so deletes this object with itself. Without a clock
// from the caller, the object's own one is used.
AiMachineDouble::AiMachineDouble(HttpDoubleServer &server, const QString &basePath, DoubleClock *clock)
    : QObject(&server)
    , m_server(server)
    , m_basePath(basePath)
    , m_clock(clock ? clock : &m_ownClock)
{
    const QList<QPair<const char *, Answer (AiMachineDouble::*)(const RecordedRequest &)>> routes{
        {submitRoute, &AiMachineDouble::submit}, {taskInfoRoute, &AiMachineDouble::taskInfo}, {downloadRoute, &AiMachineDouble::download}};
    for (const auto &[route, answer] : routes) {
        const QString name = QString::fromLatin1(route);
        // The handler outlives the loop, so it copies the name and the method pointer. The route's
        // answer is passed to m_faults as a function: nothing of it, such as storing a task,
        // happens unless m_faults calls it.
        server.route(m_basePath + name, [this, name, answer](const RecordedRequest &request) {
            return m_faults.answer(name, [&] { return (this->*answer)(request); });
        });
    }
}

// An unknown name gives nullopt, so the caller can tell a misspelt outcome from a real one. The
// table is built once, at the first call.
std::optional<AiMachineDouble::Outcome> AiMachineDouble::outcomeFromName(const QString &name)
{
    static const QHash<QString, Outcome> names{
        {QStringLiteral("finishes"), Outcome::finishes},
        {QStringLiteral("fails"), Outcome::fails},
        {QStringLiteral("times-out"), Outcome::timesOut},
        {QStringLiteral("stalls"), Outcome::stalls},
        {QStringLiteral("forgets-task"), Outcome::forgetsTask},
        {QStringLiteral("download-missing"), Outcome::downloadMissing},
        {QStringLiteral("download-empty"), Outcome::downloadEmpty},
    };
    const auto found = names.constFind(name);
    return found == names.constEnd() ? std::nullopt : std::optional<Outcome>(*found);
}

QString AiMachineDouble::baseUrl() const
{
    return m_server.baseUrl() + m_basePath;
}

// The pointer leads into m_tasks, so it must not be kept past the next submit(), which may replace
// the entry. An unknown id gives null.
const AiMachineDouble::MachineTask *AiMachineDouble::task(const QString &id) const
{
    const auto found = m_tasks.constFind(id);
    return found == m_tasks.constEnd() ? nullptr : &*found;
}

QList<RecordedRequest> AiMachineDouble::requests(const QString &route) const
{
    return m_server.requestsTo(m_basePath + route);
}

// Has one entry for each request to the submit route, refused ones included, and decodes the
// descriptors afresh from the recorded requests. They are thus as sent, before the stripPictures()
// that submit() applies to its stored copy.
QList<Json> AiMachineDouble::handOvers() const
{
    QList<Json> bodies;
    for (const RecordedRequest &request : requests(QString::fromLatin1(submitRoute))) {
        const Json body = request.json();
        const auto data = body.find("data");
        std::optional<Json> descriptor;
        if (data != body.end() && data->is_string())
            descriptor = TaskWire::descriptorOf(data->get<std::string>());
        // A request without a readable descriptor adds a null value, so that positions here match
        // those of the requests.
        bodies.append(descriptor ? *descriptor : Json());
    }
    return bodies;
}

// Checks run from the outside in: method and JSON, fields, encoding, token, id, type, pictures.
// The first that fails gives the answer, and no task is stored until all have passed.
Answer AiMachineDouble::submit(const RecordedRequest &request)
{
    Answer refusal;
    std::optional<Json> body = TaskWire::readJson(request, "POST", refusal);
    if (!body)
        return refusal;
    if (std::optional<Answer> refused = TaskWire::refuseFields(*body, "body", {Field{"type", Kind::text}, Field{"data", Kind::text}}))
        return *refused;
    const QString type = QString::fromStdString((*body)["type"].get<std::string>());
    std::optional<Json> descriptor = TaskWire::descriptorOf((*body)["data"].get<std::string>());
    if (!descriptor)
        return TaskWire::detail(400, "data is not base64 of a JSON object");
    // The token travels inside the encoded descriptor, so data that cannot be decoded gets 400
    // before a wrong token can get 401. A wrong token in turn hides errors in the id or type.
    const auto token = descriptor->find("al_token");
    if (token == descriptor->end() || !token->is_string() || QString::fromStdString(token->get<std::string>()) != m_accessToken)
        return TaskWire::detail(401, "invalid token");
    const auto id = descriptor->find("task_id");
    if (id == descriptor->end() || !id->is_string() || id->get_ref<const std::string &>().empty())
        return TaskWire::detail(400, "task_id must be a non-empty text");
    if (!TaskPictures::taskTypes().contains(type))
        return TaskWire::detail(400, "unknown task type " + type.toStdString());

    TaskPictures::Job job = TaskPictures::read(type, *descriptor);
    if (job.error)
        return TaskWire::json(job.error->status, job.error->body());

    // The id is copied out now because the iterator points into the descriptor, which is changed
    // and moved away below.
    const QString taskId = QString::fromStdString(id->get<std::string>());
    MachineTask task;
    task.id = taskId;
    task.type = type;
    // The job was read from the full descriptor above; stripping first would change what
    // TaskPictures::read() sees.
    TaskWire::stripPictures(*descriptor, type);
    task.descriptor = std::move(*descriptor);
    task.job = std::move(job);
    task.timeline.startMs = m_clock->nowMs();
    // The run time and outcome are copied into the task, so changing the settings later affects
    // only tasks handed over after that.
    task.timeline.runSeconds = m_runSeconds;
    task.timeline.stalls = m_outcome == Outcome::stalls;
    task.outcome = m_outcome;
    // A second hand-over of one task starts it again.
    if (const MachineTask *earlier = this->task(taskId))
        task.handOvers = earlier->handOvers + 1;
    // Replaces an earlier entry of the same id with a new start time, descriptor and outcome; only
    // the count of hand-overs is carried over. That count is read first because its pointer leads
    // to the entry replaced here.
    m_tasks.insert(taskId, std::move(task));
    return TaskWire::json(200, Json{{"code", 200}, {"msg", "success"}, {"task_id", taskId.toStdString()}});
}

// A well-formed request gets status 200 even when the task is unknown or has failed; the caller
// has to read the trouble from the numbers in the reply.
Answer AiMachineDouble::taskInfo(const RecordedRequest &request)
{
    Answer refusal;
    std::optional<Json> body = TaskWire::readJson(request, "POST", refusal);
    if (!body)
        return refusal;
    if (std::optional<Answer> refused = TaskWire::refuseFields(*body, "body", {Field{"task_id", Kind::text}}))
        return *refused;
    const QString id = QString::fromStdString((*body)["task_id"].get<std::string>());
    const MachineTask *found = task(id);
    Json reply;
    // A forgotten task is reported just like one that was never handed over: task_id is the number
    // -1 instead of the text id.
    if (!found || found->outcome == Outcome::forgetsTask) {
        reply = Json{{"task_id", -1}, {"images", Json::array()}, {"progress", 0}};
    } else {
        const qint64 now = m_clock->nowMs();
        int progress = found->timeline.progress(now);
        // Stays empty until the run has finished without failing or timing out. The id is
        // percent-encoded in the link, so that one containing "&", for example, remains a single
        // query value.
        Json images = Json::array();
        if (found->timeline.finished(now)) {
            // Until the run is over, a task that will fail shows ordinary progress; only then does
            // it turn to -1, or to -2 for a time-out. The two download outcomes still get a link
            // here, and their trouble shows only when it is followed.
            if (found->outcome == Outcome::fails)
                progress = -1;
            else if (found->outcome == Outcome::timesOut)
                progress = -2;
            else
                images.push_back((baseUrl() + QLatin1String(downloadRoute) + QStringLiteral("?task_id=")
                                  + QString::fromLatin1(QUrl::toPercentEncoding(id)))
                                     .toStdString());
        }
        reply = Json{{"task_id", id.toStdString()}, {"images", images}, {"progress", progress}};
    }
    // Called after the reply is made up, so whatever the clock does on a poll can show only in a
    // later answer.
    m_clock->polled();
    return TaskWire::json(200, reply);
}

Answer AiMachineDouble::download(const RecordedRequest &request)
{
    if (Answer refusal; !TaskWire::isMethod(request, "GET", refusal))
        return refusal;
    // The query is turned into an object so that the field checks used for request bodies apply to
    // it too.
    Json query = TaskWire::pairsObject(request.query());
    if (std::optional<Answer> refused = TaskWire::refuseFields(query, "query", {Field{"task_id", Kind::text}}))
        return *refused;
    const MachineTask *found = task(QString::fromStdString(query["task_id"].get<std::string>()));
    if (!found || found->outcome == Outcome::forgetsTask)
        return TaskWire::detail(404, "task not found");
    // A failed or timed-out task never has a picture, so it gets the same answer as one still
    // running.
    if (!found->timeline.finished(m_clock->nowMs()) || found->outcome == Outcome::fails || found->outcome == Outcome::timesOut)
        return TaskWire::detail(404, "task not finished");
    if (found->outcome == Outcome::downloadMissing)
        return TaskWire::detail(404, "Not Found");
    // This is a successful answer with no bytes, unlike the 404 above: the caller has to notice
    // the empty picture itself.
    if (found->outcome == Outcome::downloadEmpty)
        return Answer{200, "image/png", {}};
    Answer answer;
    // The picture is drawn only when this function is called. It holds its own copy of the job,
    // because the entry behind the pointer may have been replaced by then.
    answer.later = [job = found->job] {
        return Answer{200, "image/png", TaskPictures::png(TaskPictures::result(job))};
    };
    return answer;
}

#include "moc_ai_machine_double.cpp"
