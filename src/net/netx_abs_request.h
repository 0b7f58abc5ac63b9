#pragma once

#include "core/json.h"

#include <QString>

#include <memory>

class BodyRoom;
class CancelToken;
class ConnectionPool;
class StreamedBody;

enum class HttpMethod { GET, POST, DOWNLOAD };

// One HTTP exchange as the client sees it. The request kinds of the request layer derive from it
// and supply the method, host and path; the client reads the rest.
class NetXAbsRequest {
public:
    static constexpr const char *formContentType = "application/x-www-form-urlencoded";

    virtual ~NetXAbsRequest() = default;

    // Parameters in insertion order; every value is kept as its text form.
    Json params = Json::object();
    // A body made while it is sent (a JSON body with pictures in it), in place of params; params
    // then only serve the log.
    std::shared_ptr<StreamedBody> body;
    // Request headers, sent as given (text values).
    Json headers = Json::object();
    int connectTimeout = 5000;
    int sendTimeout = 5000;
    int receiveTimeout = 5000;
    // The longest the whole exchange may take, in ms, however steadily the answer keeps coming;
    // it ends as a time-out. The three above count pauses, so a peer that drips its answer would
    // hold the request (and whoever waits for it) for ever without this. 0 for none.
    int overallTimeout = apiOverallTimeoutMs;
    // An API call's: a backend call ends in well under a second, a large form body in seconds.
    static constexpr int apiOverallTimeoutMs = 60000;
    std::shared_ptr<CancelToken> cancelToken;
    bool printLog = true;
    bool useOriginalUrl = false;
    bool needPublicParams = true;
    QString contentType = QString::fromLatin1(formContentType);
    // An answer with an HTTP error status is handed back as the answer, with its status and body,
    // instead of failing: for peers whose error bodies tell the caller what went wrong.
    bool answerErrorStatus = false;
    // The largest body kept in memory; 0 for the client's default (NetSettings::maxReplyBytes).
    qint64 maxReplyBytes = 0;
    // The largest body this request keeps: its own limit, else the client's default.
    qint64 replyCap() const;
    // The memory the kept body may take as it arrives, granted by its owner while it comes
    // (SocketExchange::Request::room); none: the cap alone.
    std::shared_ptr<BodyRoom> bodyRoom;
    // Keeps the connection of a GET for the next one to the same server
    // (SocketExchange::Request::connections); none: a connection per exchange.
    std::shared_ptr<ConnectionPool> connections;

    // Sets `key` to the text form of `value`; an existing key keeps its place.
    NetXAbsRequest &addParam(const QString &key, const Json &value);

    virtual HttpMethod httpMethod() const = 0;
    virtual QString path() const = 0;
    virtual QString authority() const = 0;
    virtual bool https() const = 0;

    // The path itself when useOriginalUrl is set, else scheme, authority and path, no query.
    // Request kinds may add parameters here, so the client computes it before it reads params.
    virtual QString url();

    // "k=v&k2=v2" in insertion order, unescaped: the text the client logs. With `hideSecrets`
    // the values of "password" and "token" are left out. A value longer than a few KB (a picture)
    // is shown as an excerpt: its head and its length (Redactor::excerpt), texts nested in a map or
    // list likewise.
    QString paramText(bool hideSecrets) const;

    // The text form a parameter value is stored as: texts unchanged, numbers and bools as their
    // decimal or word form, reals always with a fraction, null as "null", anything else as JSON.
    static QString textForm(const Json &value);
};
