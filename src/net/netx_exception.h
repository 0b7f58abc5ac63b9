#pragma once

#include <QString>

#include <stdexcept>

enum class NetXErrorType { timeout, incorrect, unknown, interrupt };

// A transport failure of the HTTP client. It lives only inside one request's coroutine chain:
// NetX turns it into a result code before anything reaches the event loop. `msg` never carries a
// secret: it is redacted when the failure is made.
class NetXException : public std::runtime_error {
public:
    // The codes used when the failure came without an HTTP answer.
    static constexpr int timeoutCode = -40000;
    static constexpr int incorrectCode = -50000;
    static constexpr int unknownCode = -10000;
    static constexpr int interruptCode = -99999;

    NetXException(NetXErrorType type, int code, const QString &msg);

    NetXErrorType errorType() const { return m_type; }
    int code() const { return m_code; }
    const QString &msg() const { return m_msg; }

private:
    NetXErrorType m_type;
    int m_code;
    QString m_msg;
};

// The four kinds, each with its fixed type. They add nothing but the type, so they share this file.
class NetXTimeoutError : public NetXException {
public:
    NetXTimeoutError(int code, const QString &msg);
};

class NetXServerError : public NetXException {
public:
    NetXServerError(int code, const QString &msg);
};

class NetXUnknownError : public NetXException {
public:
    NetXUnknownError(int code, const QString &msg);
};

class NetXInterruptError : public NetXException {
public:
    NetXInterruptError(int code, const QString &msg);
};
