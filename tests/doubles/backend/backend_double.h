#pragma once

#include "core/json.h"
#include "http_double_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The vendor backend on loopback: every endpoint the program calls, under the path prefixes of
// both build kinds ("/pixvane/" and "/pixvane_test/"), answering the envelope {code, msg, data}.
// It checks logins against its users, records every request, and can be told to fail an
// endpoint in each of the ways a real server fails.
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

    // Installs the endpoints on `server`, which must outlive the double.
    explicit BackendDouble(HttpDoubleServer &server);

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

    // The CDN token, CDN base and machine address the double hands out.
    QString cdnToken() const { return QStringLiteral("cdn-secret-7f3a9c2e51"); }
    void setCdnBase(const QString &base) { m_cdnBase = base; }
    void setMachineBase(const QString &base) { m_machineBase = base; }
    void setForbiddenWords(const QStringList &words) { m_forbiddenWords = words; }
    void setForbiddenVersion(qint64 version) { m_forbiddenVersion = version; }

    // Requests to one endpoint under either prefix, in arrival order.
    QList<RecordedRequest> requests(const QString &endpoint) const;

    // The data of a successful login of `user`.
    Json loginData(const User &user) const;

private:
    HttpDoubleServer::Answer handle(const QString &endpoint, const RecordedRequest &request);
    Json answerFor(const QString &endpoint, const RecordedRequest &request);
    Json login(const RecordedRequest &request);
    Json taskInfo(const RecordedRequest &request);

    HttpDoubleServer &m_server;
    QHash<QString, Fault> m_faults;
    Fault m_allFault = Fault::none;
    QHash<QString, Json> m_overrides;
    QList<User> m_users;
    QString m_cdnBase;
    QString m_machineBase;
    QStringList m_forbiddenWords;
    qint64 m_forbiddenVersion = 3;
    QHash<QString, int> m_taskPolls;
    int m_nextTask = 1;
};
