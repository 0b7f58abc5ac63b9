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

#include <optional>

// A group's private task server on loopback: it takes a task (form fields "task_type" and
// "detail", the descriptor with its pictures as base64 JSON), decodes every picture slot, queues
// the task on its clock, runs it, and answers the finished picture as base64 inside a poll reply.
// Task ids are digits. Posting "task_id" to the server's own address cancels a task. Every
// request stays recorded by the server as it came; a task keeps only a small copy of its input.
class PrivateTaskDouble : public QObject {
    Q_OBJECT
public:
    // How the tasks submitted from now on end after running: done with the picture; progress -1
    // (failed); done with an empty output; stalls halfway for ever.
    enum class Outcome { finishes, fails, emptyOutput, stalls };
    // "finishes", "fails", "empty-output", "stalls"; none for another name.
    static std::optional<Outcome> outcomeFromName(const QString &name);

    struct PrivateTask {
        QString id;
        QString type;
        Json descriptor; // the detail without its pictures (each replaced by its length)
        TaskPictures::Job job;
        TaskTimeline timeline;
        Outcome outcome = Outcome::finishes;
        bool cancelled = false;
    };

    static constexpr const char *submitRoute = "/task/submit";
    static constexpr const char *infoRoute = "/task/info";
    // The cancellation goes to the server's address itself.
    static constexpr const char *cancelRoute = "";

    // Installs the routes under `basePath` ("" or "/group", ...) on `server`, which must outlive
    // the double. Without `clock` the double keeps its own (stepped by every poll).
    explicit PrivateTaskDouble(HttpDoubleServer &server, const QString &basePath = {}, DoubleClock *clock = nullptr);

    // The private host: scheme, address and port (and the base path), without a trailing "/".
    QString baseUrl() const;
    DoubleClock &clock() { return *m_clock; }
    // Tasks submitted from now on find `waitAhead` tasks ahead of them, each holding the queue for
    // `secondsPerTask`, then run for `runSeconds` (default: 1 task of 5 s, then 5 s of running:
    // polls see queued, running, done).
    void setQueue(int waitAhead, int secondsPerTask);
    void setRunSeconds(int seconds) { m_runSeconds = seconds; }
    void setOutcome(Outcome outcome) { m_outcome = outcome; }
    // A fault of one route (submitRoute, ...), or of every route with an empty name (replacing
    // the faults of single routes).
    void setFault(const QString &route, RouteFault fault) { m_faults.set(route, fault); }
    // Answers a route with `answer` whatever the request, as a server of another version or a
    // broken one would (none: the route's own answer again).
    void setAnswer(const QString &route, std::optional<HttpDoubleServer::Answer> answer) { m_faults.setAnswer(route, std::move(answer)); }
    // The next `count` answers of a route (submitRoute, ...) do what they say on the server (a
    // submitted task is queued) but reach the client only at releaseHeld(): a test acts while
    // the client waits for an answer the server has already given.
    void holdNext(const QString &route, int count = 1) { m_faults.holdNext(route, count); }
    // Lets out every answer held on the double's server.
    void releaseHeld();

    const PrivateTask *task(const QString &id) const;
    QList<RecordedRequest> requests(const QString &route) const;
    // The submitted descriptors as the server decoded them (pictures included), in arrival order.
    QList<Json> details() const;
    static QImage resultOf(const PrivateTask &task) { return TaskPictures::result(task.job); }

private:
    QString pathOf(const QString &route) const;
    HttpDoubleServer::Answer submit(const RecordedRequest &request);
    HttpDoubleServer::Answer info(const RecordedRequest &request);
    HttpDoubleServer::Answer cancel(const RecordedRequest &request);

    HttpDoubleServer &m_server;
    QString m_basePath;
    DoubleClock m_ownClock;
    DoubleClock *m_clock;
    int m_waitAhead = 1;
    int m_secondsPerTask = 5;
    int m_runSeconds = 5;
    Outcome m_outcome = Outcome::finishes;
    RouteFaults m_faults;
    QHash<QString, PrivateTask> m_tasks;
    qint64 m_nextId = 1001;
};
