#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QStringList>

// A CDN on loopback over HTTPS (with a test-only certificate for 127.0.0.1 and 127.0.0.2, so a
// second one can stand for another host): answers GET requests for the paths it was given, a 302
// for the paths it redirects, 404 for others, and records every request line's path and query.
class TlsCdnDouble : public QObject {
public:
    TlsCdnDouble();

    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    QString baseUrl() const;  // "https://<address>:<port>/"
    static QSslCertificate authority();
    // The private key of authority(), for other servers on loopback that stand for the CDN.
    static QSslKey key();

    void serve(const QString &path, const QByteArray &body) { m_files.insert(path, body); }
    void redirect(const QString &path, const QString &location) { m_redirects.insert(path, location); }
    void clear()
    {
        m_files.clear();
        m_redirects.clear();
    }
    const QStringList &requests() const { return m_requests; }

private:
    void answer(QSslSocket *socket);

    QSslServer m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QString> m_redirects;
    QStringList m_requests;
};
