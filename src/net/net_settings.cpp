/*
 * Supplies the network layer's addresses, size limits and switches from build macros, letting
 * environment variables override the addresses and limits. Each getter reads the environment anew,
 * so nothing is cached. The limit helpers build on each other: answerLimits takes its byte room
 * from answerRoom.
 */
#include "net/net_settings.h"

#include "core/constants.h"
#include "core/json_reader.h"
#include "core/log_x.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#ifndef PIXVANE_LOG_HOST
#define PIXVANE_LOG_HOST "https://log.pixvane.com"
#endif
#ifndef PIXVANE_LOCAL_ENGINE
#define PIXVANE_LOCAL_ENGINE "http://192.168.1.10:8001"
#endif
#ifndef PIXVANE_MAX_REPLY_MB
#define PIXVANE_MAX_REPLY_MB 512
#endif
#ifndef PIXVANE_MAX_DOWNLOAD_MB
#define PIXVANE_MAX_DOWNLOAD_MB 4096
#endif

namespace {

QString envOr(const char *name, const char *builtIn)
{
    // A variable set to an empty text counts as unset and gives the built-in value.
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

// A limit in MB from the environment, or the build's.
qint64 megabytes(const char *variable, qint64 builtIn)
{
    bool set = false;
    const qint64 mb = qEnvironmentVariable(variable).toLongLong(&set);
    // The upper bound keeps the shift by 20 within 63 bits. "512" gives 536870912 bytes; "0", "-5"
    // and "abc" all fall back to the build's number.
    return (set && mb > 0 && mb < (qint64(1) << 40) ? mb : builtIn) << 20;
}

} // namespace

QString NetSettings::logHost()
{
    QString host = envOr("PIXVANE_LOG_URL", PIXVANE_LOG_HOST);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

QString NetSettings::localEngineAddress()
{
    return envOr("PIXVANE_LOCAL_ENGINE_URL", PIXVANE_LOCAL_ENGINE);
}

qint64 NetSettings::maxReplyBytes()
{
    return megabytes("PIXVANE_MAX_REPLY_MB", PIXVANE_MAX_REPLY_MB);
}

qint64 NetSettings::maxDownloadBytes()
{
    return megabytes("PIXVANE_MAX_DOWNLOAD_MB", PIXVANE_MAX_DOWNLOAD_MB);
}

qint64 NetSettings::answerRoom(qint64 cap, qint64 held)
{
    // With a cap of 512 MB and 100 MB held, 476 MB remain; from 576 MB held onwards the result
    // stays at 1.
    return qMax<qint64>(1, cap + answerHeadroom - held);
}

JsonReader::Limits NetSettings::answerLimits(qint64 cap, qint64 held)
{
    return JsonReader::Limits{JsonReader::maxDepth, answerRoom(cap, held), answerValues};
}

bool NetSettings::proxyAllowed()
{
#ifdef PIXVANE_HTTP_PROXY
    return !Constants::isReleaseMode();
#else
    return false;
#endif
}

void NetSettings::trustDevelopmentAuthorities()
{
    const QString file = qEnvironmentVariable("PIXVANE_EXTRA_CA_FILE");
    if (file.isEmpty())
        return;
    if (Constants::isReleaseMode()) {
        LogX::w(QStringLiteral("PIXVANE_EXTRA_CA_FILE is ignored in a release build"));
        return;
    }
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file, QSsl::Pem);
    if (authorities.isEmpty()) {
        LogX::w(QStringLiteral("PIXVANE_EXTRA_CA_FILE holds no certificate: ") + file);
        return;
    }
    // Starts from the current default so the system's authorities stay trusted beside the added
    // ones. Qt gives the new default only to connections made later, so this has to run before the
    // first request.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(trusting);
    LogX::i(QStringLiteral("trusting the development authorities of ") + file);
}

QString NetSettings::platformName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("mac");
#endif
}
