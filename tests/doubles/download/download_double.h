#pragma once

#include "http_double_server.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// Files over HTTPS on 127.0.0.1, as the backend's download addresses serve installers and the
// plug-in. Each path answers its file, or fails in the way it was given; other paths answer 404.
// The server's certificate is a test-only one: a test trusts it for its lifetime with a
// TrustScope, exactly as the system's authorities are trusted in the field, so the program's
// "https only" rule runs unchanged against the double.
class DownloadDouble {
public:
    enum class Fault {
        none,
        unknownSize,  // no Content-Length: the body, in pieces, ends when the connection closes
        slow,         // the body in pieces 150 ms apart
        dropMidBody,  // half the body, then the connection is cut
    };

    struct File {
        QByteArray body;
        Fault fault = Fault::none;
        // Sent as the Content-Disposition header when not empty.
        QByteArray contentDisposition{};
    };

    // Adds the double's authority to the process's default TLS configuration while it lives.
    class TrustScope {
    public:
        TrustScope();
        ~TrustScope();
        TrustScope(const TrustScope &) = delete;
        TrustScope &operator=(const TrustScope &) = delete;

    private:
        QSslConfiguration m_previous;
    };

    DownloadDouble();

    bool listen();
    // "https://127.0.0.1:<port>" followed by `pathAndQuery`.
    QString url(const QString &pathAndQuery) const;
    void serve(const QString &path, File file);
    // The requests for `path`, in order.
    QList<RecordedRequest> requestsTo(const QString &path) const { return m_server.requestsTo(path); }
    HttpDoubleServer &server() { return m_server; }

    static QSslCertificate authority();
    // The private key of authority()'s certificate, for other servers on loopback over TLS.
    static QSslKey key();

private:
    HttpDoubleServer m_server;
};
