#pragma once

#include "core/json.h"
#include "double_clock.h"
#include "http_double_server.h"
#include "style_catalogue.h"
#include "task_timeline.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The vendor backend on loopback: every endpoint the program calls, under the path prefixes of
// both build kinds ("/pixvane/" and "/pixvane_test/"), answering the envelope {code, msg, data}.
// It checks logins against its users, records every request, and can be told to fail an
// endpoint in each of the ways a real server fails.
// Cloud tasks wait in a queue that counts down on the double's clock, then get a generation
// machine (its address and access token); the task routes answer only a logged-in user's token.
class BackendDouble : public QObject {
    Q_OBJECT
public:
    enum class Fault { none, stallBeforeHeaders, stallMidBody, dropMidBody, status404, status500, notJson, wrongType, emptyBody };

    struct User {
        QString account;
        QString password;
        QString token;
        QString uuid;
        QString inviteCode;
        qint64 createTime = 0;
    };

    // An invitation code the backend bound to a user ("api/user/bindCode").
    struct Binding {
        QString uuid;
        QString code;
    };

    // How a cloud task leaves the queue: a machine is assigned, or the task fails (progress -1).
    enum class TaskOutcome { machineAssigned, fails };

    struct CloudTask {
        QString id;
        QString type;
        Json descriptor;  // the decoded "data" (a cloud descriptor holds no pictures)
        QString userToken;
        TaskTimeline timeline;
        TaskOutcome outcome = TaskOutcome::machineAssigned;
        bool deleted = false;
    };

    // Installs the endpoints on `server`, which must outlive the double. Without `clock` the
    // double keeps its own (stepped by every poll, see DoubleClock).
    explicit BackendDouble(HttpDoubleServer &server, DoubleClock *clock = nullptr);

    // Endpoint paths without prefix ("api/user/login", ...).
    static QStringList endpoints();
    static Fault faultFromName(const QString &name);

    // A fault for one endpoint, or for all of them with an empty name.
    void setFault(const QString &endpoint, Fault fault);
    // Replaces an endpoint's answer by this envelope.
    void setEnvelope(const QString &endpoint, Json envelope);

    void addUser(const User &user);
    const QList<User> &users() const { return m_users; }
    // The user every double starts with.
    static User demoUser();

    // The CDN token, CDN base and machine address and token the double hands out. The machine
    // address is "<server>/machine" unless set, where AiMachineDouble(server, "/machine")
    // answers; both doubles start with the same machine token. Any address can be handed out,
    // one with a user part or of another scheme included.
    QString cdnToken() const { return QStringLiteral("cdn-secret-7f3a9c2e51"); }
    void setCdnBase(const QString &base) { m_cdnBase = base; }
    void setMachineBase(const QString &base) { m_machineBase = base; }
    void setMachineToken(const QString &token) { m_machineToken = token; }
    // The group's private task server the login data names ("http://10.0.0.5:8001" unless set).
    void setPrivateHost(const QString &host) { m_privateHost = host; }
    // The ids of new tasks are this prefix and a counter ("task-1", ...); a prefix with characters
    // that need escaping shows whether a client encodes ids where they go into addresses.
    void setTaskIdPrefix(const QString &prefix) { m_taskIdPrefix = prefix; }
    QString machineToken() const { return m_machineToken; }
    void setForbiddenWords(const QStringList &words) { m_forbiddenWords = words; }
    // The art-fusion styles: the login data's categories and the style lists (the standard
    // catalogue, which the CDN double serves the pictures of, unless set).
    void setStyleCatalogue(StyleCatalogue catalogue) { m_styles = std::move(catalogue); }
    const StyleCatalogue &styleCatalogue() const { return m_styles; }
    void setForbiddenVersion(qint64 version) { m_forbiddenVersion = version; }
    // The installer the version check offers, with the MD5 of its bytes (by default a file on the
    // CDN that the MD5 does not match).
    void setInstaller(const QString &url, const QString &md5)
    {
        m_installerUrl = url;
        m_installerMd5 = md5;
    }

    // The prompt library: the words of each sub-category id ({"id", "level", "key", "name"}),
    // served by "api/editor/promptList" page by page ("page" from 1) and searched by
    // "api/editor/promptSearch" (key or name holding the text, in id order of the sub-categories).
    void setPromptWords(qint64 subCategoryId, const QList<Json> &words) { m_promptWords.insert(subCategoryId, words); }
    void clearPromptWords() { m_promptWords.clear(); }
    // Words per page of both routes, and the "page_size" they report (20 unless set).
    void setPromptPageSize(int size) { m_promptPageSize = size; }
    // The login data's "prompt_type": [{"id", "name", "sub": [{"id", "name"}]}].
    void setPromptTypes(Json types) { m_promptTypes = std::move(types); }
    // "api/user/translate" answers a text from this table, any other text with itself.
    void setTranslation(const QString &text, const QString &translation) { m_translations.insert(text, translation); }
    // The next `count` requests to the endpoint fail with `fault`; later ones are answered again.
    void failNext(const QString &endpoint, int count, Fault fault = Fault::status500);
    // The endpoint answers after `ms` milliseconds of real time.
    void setDelay(const QString &endpoint, int ms) { m_delays.insert(endpoint, ms); }
    // The next `count` answers of the endpoint (to requests whose form field `field` is `value`,
    // when a field is named) send their headers and hold their body until releaseHeld(): a test
    // decides when, and in which order against other answers, they arrive.
    void holdNext(const QString &endpoint, int count = 1, const QString &field = {}, const QString &value = {});
    void releaseHeld();
    int heldAnswers() const { return m_server.heldAnswers(); }

    DoubleClock &clock() { return *m_clock; }
    // The task types a submission may name.
    static QStringList taskTypes();
    // Tasks submitted from now on find `waitAhead` tasks ahead of them, each holding the queue for
    // `secondsPerTask` (default: 1 task of 5 s, so the second poll finds a machine).
    void setQueue(int waitAhead, int secondsPerTask);
    void setTaskOutcome(TaskOutcome outcome) { m_taskOutcome = outcome; }
    // Queues a task as a valid submission by `userToken` would; answers its id.
    QString submitTask(const QString &type, Json descriptor, const QString &userToken = demoUser().token);
    // A task by id (deleted ones included), or null.
    const CloudTask *task(const QString &id) const;

    // The invitation codes that bind ("WELCOME" unless set).
    void setInvitationCodes(const QStringList &codes) { m_invitationCodes = codes; }
    // The codes bound so far, with the user each went to, in order.
    const QList<Binding> &bindings() const { return m_bindings; }

    // Requests to one endpoint under either prefix, in arrival order.
    QList<RecordedRequest> requests(const QString &endpoint) const;

    // The data of a successful login of `user`.
    Json loginData(const User &user) const;

private:
    HttpDoubleServer::Answer handle(const QString &endpoint, const RecordedRequest &request);
    Json answerFor(const QString &endpoint, const RecordedRequest &request);
    Json login(const RecordedRequest &request);
    Json bindCode(const RecordedRequest &request);
    Json submit(const RecordedRequest &request);
    Json taskInfo(const RecordedRequest &request);
    Json taskDel(const RecordedRequest &request);
    bool knownToken(const RecordedRequest &request) const;
    Json promptList(const RecordedRequest &request) const;
    Json promptSearch(const RecordedRequest &request) const;
    Json promptPage(const QList<Json> &words, const RecordedRequest &request) const;
    // The fault of the next request to `endpoint`, counting down the faults of failNext.
    Fault takeFault(const QString &endpoint);
    // The user whose token the request carries, or null.
    const User *userOf(const RecordedRequest &request) const;

    HttpDoubleServer &m_server;
    QHash<QString, Fault> m_faults;
    Fault m_allFault = Fault::none;
    QHash<QString, Json> m_overrides;
    QList<User> m_users;
    QString m_cdnBase;
    QString m_machineBase;
    QStringList m_forbiddenWords;
    StyleCatalogue m_styles = StyleCatalogue::standard();
    qint64 m_forbiddenVersion = 3;
    QString m_installerUrl;
    QString m_installerMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    QMap<qint64, QList<Json>> m_promptWords;
    int m_promptPageSize = 20;
    Json m_promptTypes;
    QHash<QString, QString> m_translations;
    QHash<QString, QPair<int, Fault>> m_nextFaults;
    QHash<QString, int> m_delays;
    struct Hold {
        QString endpoint;
        int count = 0;
        QString field;
        QString value;
    };
    QList<Hold> m_holds;
    DoubleClock m_ownClock;
    DoubleClock *m_clock;
    QString m_machineToken = QStringLiteral("mach-secret-0b9e4d71c2");
    QString m_privateHost = QStringLiteral("http://10.0.0.5:8001");
    QString m_taskIdPrefix = QStringLiteral("task-");
    int m_waitAhead = 1;
    int m_secondsPerTask = 5;
    TaskOutcome m_taskOutcome = TaskOutcome::machineAssigned;
    QStringList m_invitationCodes{QStringLiteral("WELCOME")};
    QList<Binding> m_bindings;
    QHash<QString, CloudTask> m_tasks;
    int m_nextTask = 1;
};
