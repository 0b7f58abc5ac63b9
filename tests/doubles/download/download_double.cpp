/*
 * Turns each served file into a handler of the HTTP double, which builds a fresh answer per
 * request and maps the file's fault to stall and trickle settings. listen() presents the same
 * certificate that TrustScope adds to the default TLS configuration, so a client that takes that
 * default during a scope accepts the server.
 */
#include "download_double.h"

#include <QFile>
#include <QSslKey>

namespace {

// With 5 pieces and a pause of 150 ms after each, a body takes about 750 ms until the connection
// closes.
constexpr int slowPieceMs = 150;
constexpr int slowPieces = 5;

QByteArray readCertFile(const char *name)
{
    QFile file(QStringLiteral(DOWNLOAD_DOUBLE_CERTS) + QLatin1Char('/') + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

DownloadDouble::TrustScope::TrustScope()
    : m_previous(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration trusting = m_previous;
    trusting.addCaCertificate(authority());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

DownloadDouble::TrustScope::~TrustScope()
{
    // The whole saved configuration comes back, so nested scopes must end in reverse order.
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

DownloadDouble::DownloadDouble() = default;

QSslCertificate DownloadDouble::authority()
{
    return QSslCertificate(readCertFile("cdn_double_cert.pem"), QSsl::Pem);
}

QSslKey DownloadDouble::key()
{
    return QSslKey(readCertFile("cdn_double_key.pem"), QSsl::Rsa);
}

bool DownloadDouble::listen()
{
    return m_server.listenTls(authority(), key());
}

QString DownloadDouble::url(const QString &pathAndQuery) const
{
    return m_server.baseUrl() + pathAndQuery;
}

void DownloadDouble::serve(const QString &path, File file)
{
    m_server.route(path, [file](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "application/octet-stream";
        answer.body = file.body;
        if (!file.contentDisposition.isEmpty())
            answer.headers.append({"Content-Disposition", file.contentDisposition});
        switch (file.fault) {
        case Fault::none:
            break;
        case Fault::unknownSize:
            answer.withoutLength = true;
            answer.trickleMs = slowPieceMs;
            answer.trickleParts = slowPieces;
            break;
        case Fault::slow:
            answer.trickleMs = slowPieceMs;
            answer.trickleParts = slowPieces;
            break;
        case Fault::dropMidBody:
            // The head still announces the full length, so the client can tell the body was cut
            // short.
            answer.stall = HttpDoubleServer::Stall::closeMidBody;
            break;
        }
        return answer;
    });
}
