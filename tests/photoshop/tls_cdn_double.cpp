/*
 * Answers HTTPS requests on loopback from tables held in memory. The constructor sets up TLS and
 * the connection handling, and listen() opens the port. Each connection is then buffered until its
 * request head is complete, looked up by path, answered once and closed. The tables are read as a
 * request is answered, so a test may change them between requests.
 */
#include "tls_cdn_double.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>

namespace {

QByteArray readData(const char *name)
{
    QFile file(QStringLiteral(PHOTOSHOP_TEST_DATA) + QLatin1Char('/') + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TlsCdnDouble::TlsCdnDouble()
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(authority());
    ssl.setPrivateKey(key());
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(ssl);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may find several connections queued, so the loop takes them until the queue
        // gives null.
        while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection())) {
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TlsCdnDouble::listen(const QHostAddress &address)
{
    // Port 0 lets the system pick a free port, so baseUrl() is usable only after this succeeds.
    return m_server.listen(address, 0);
}

QString TlsCdnDouble::baseUrl() const
{
    return QStringLiteral("https://%1:%2/").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
}

QSslCertificate TlsCdnDouble::authority()
{
    return QSslCertificate(readData("cdn_double_cert.pem"), QSsl::Pem);
}

QSslKey TlsCdnDouble::key()
{
    return QSslKey(readData("cdn_double_key.pem"), QSsl::Rsa);
}

void TlsCdnDouble::answer(QSslSocket *socket)
{
    // A head may arrive in pieces: peek leaves the bytes in the socket, so the next readyRead sees
    // them again together with the rest.
    const QByteArray head = socket->peek(64 * 1024);
    if (!head.contains("\r\n\r\n"))
        return;
    socket->readAll();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // For "GET /a.txt?v=1 HTTP/1.1" the target "/a.txt?v=1" is recorded whole, while the lookup
    // below uses "/a.txt".
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    m_requests.append(target);
    const QString path = QUrl(target).path();
    const auto found = m_files.constFind(path);
    const auto moved = m_redirects.constFind(path);
    QByteArray response;
    // A redirect wins over a file served at the same path.
    if (moved != m_redirects.constEnd()) {
        response = "HTTP/1.1 302 Found\r\nLocation: " + moved->toUtf8() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (found == m_files.constEnd()) {
        response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
        response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(found->size()) + "\r\nConnection: close\r\n\r\n" + *found;
    }
    socket->write(response);
    // Closes only once the pending response has been written out.
    socket->disconnectFromHost();
}
