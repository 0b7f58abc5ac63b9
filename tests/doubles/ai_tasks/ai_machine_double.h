#pragma once

#include "core/json.h"
#include "double_clock.h"
#include "http_double_server.h"
#include "route_fault.h"
#include "task_pictures.h"
#include "task_timeline.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// A generation machine of the cloud road on loopback: the backend assigns it to a task and hands
// out its address (al_api) and access token (al_token). It takes the hand-over (the task
// descriptor with its pictures, base64 JSON inside a JSON body), checks the token, decodes every
// picture slot, runs the task on its clock, answers the task's progress and serves the finished
// picture for download. Every request stays recorded by the server as it came (one copy of its
// body, pictures included); a task keeps only a small copy of its input picture.
class AiMachineDouble : public QObject {
    Q_OBJECT
public:
    // How the tasks handed over from now on end. After running: done; progress -1 (failed); -2
    // (the machine timed out); stalls halfway for ever; the machine forgets the task (its polls
    // answer task_id -1); done, but the download answers 404 or an empty body.
    enum class Outcome { finishes, fails, timesOut, stalls, forgetsTask, downloadMissing, downloadEmpty };
    // "finishes", "fails", "times-out", "stalls", "forgets-task", "download-missing",
    // "download-empty"; none for another name.
    static std::optional<Outcome> outcomeFromName(const QString &name);

    struct MachineTask {
        QString id;      // the backend's task id
        QString type;    // the task type of the hand-over
        Json descriptor; // the hand-over body without its pictures (each replaced by its length)
        TaskPictures::Job job;
        TaskTimeline timeline;
        Outcome outcome = Outcome::finishes;
        int handOvers = 1;
    };

    static constexpr const char *submitRoute = "/api/aiTask/submit";
    static constexpr const char *taskInfoRoute = "/api/aiTask/taskInfo";
    static constexpr const char *downloadRoute = "/api/aiTask/download";

    // Installs the routes under `basePath` ("" or "/machine", ...) on `server`, which must outlive
    // the double. Without `clock` the double keeps its own (stepped by every poll).
    explicit AiMachineDouble(HttpDoubleServer &server, const QString &basePath = {}, DoubleClock *clock = nullptr);

    // The address the backend hands out as al_api.
    QString baseUrl() const;
    QString accessToken() const { return m_accessToken; }
    void setAccessToken(const QString &token) { m_accessToken = token; }
    DoubleClock &clock() { return *m_clock; }
    // How long a task runs (default 10 s: two polls see it running, the third sees it done).
    void setRunSeconds(int seconds) { m_runSeconds = seconds; }
    void setOutcome(Outcome outcome) { m_outcome = outcome; }
    // A fault of one route (submitRoute, ...), or of every route with an empty name (replacing
    // the faults of single routes).
    void setFault(const QString &route, RouteFault fault) { m_faults.set(route, fault); }
    // Answers a route with `answer` whatever the request, as a server of another version or a
    // broken one would (none: the route's own answer again).
    void setAnswer(const QString &route, std::optional<HttpDoubleServer::Answer> answer) { m_faults.setAnswer(route, std::move(answer)); }

    const MachineTask *task(const QString &id) const;
    QList<RecordedRequest> requests(const QString &route) const;
    // The hand-over bodies as the machine decoded them (pictures included), in arrival order.
    QList<Json> handOvers() const;
    // The picture a finished task is downloaded as.
    static QImage resultOf(const MachineTask &task) { return TaskPictures::result(task.job); }

private:
    HttpDoubleServer::Answer submit(const RecordedRequest &request);
    HttpDoubleServer::Answer taskInfo(const RecordedRequest &request);
    HttpDoubleServer::Answer download(const RecordedRequest &request);

    HttpDoubleServer &m_server;
    QString m_basePath;
    DoubleClock m_ownClock;
    DoubleClock *m_clock;
    QString m_accessToken = QStringLiteral("mach-secret-0b9e4d71c2");
    int m_runSeconds = 10;
    Outcome m_outcome = Outcome::finishes;
    RouteFaults m_faults;
    QHash<QString, MachineTask> m_tasks;
};
