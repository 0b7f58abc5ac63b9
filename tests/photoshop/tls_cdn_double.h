#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslServer>
#include <QStringList>

// A CDN on loopback over HTTPS (with a test-only certificate for 127.0.0.1): answers GET requests
// for the paths it was given, 404 for others, and records every request line's path and query.
class TlsCdnDouble : public QObject {
public:
    TlsCdnDouble();

    bool listen();
    QString baseUrl() const;  // "https://127.0.0.1:<port>/"
    static QSslCertificate authority();

    void serve(const QString &path, const QByteArray &body) { m_files.insert(path, body); }
    void clear() { m_files.clear(); }
    const QStringList &requests() const { return m_requests; }

private:
    void answer(QSslSocket *socket);

    QSslServer m_server;
    QHash<QString, QByteArray> m_files;
    QStringList m_requests;
};
