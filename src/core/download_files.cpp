/*
 * Turns a download address into a local name and a cache-proof address, and checks the file that
 * arrived. Hashing has to read the whole file, so fileMd5() hands md5Of() to Qt's thread pool and
 * awaits it; md5Matches() then compares the digest.
 */
#include "core/download_files.h"

#include "core/app_paths.h"
#include "core/string_extensions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace DownloadFiles {

namespace {

bool isHostileName(const QString &name)
{
    // A ".." anywhere in the name counts, so "setup..exe" is turned down as well.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return true;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

std::optional<QString> md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the open file in pieces, so a large installer is not held in memory; false means that
    // reading failed part way.
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QString safeFileName(const QString &url, const QString &fallback)
{
    // Decoded before it is checked: "%2E%2E%5Cx.exe" shows its ".." and backslash only afterwards.
    const QString decoded = QUrl::fromPercentEncoding(StringExtensions::getUrlFileName(url).toUtf8());
    return isHostileName(decoded) ? fallback : decoded;
}

QString versionedUrl(const QString &url, qint64 ms)
{
    const QChar joint = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + joint + QStringLiteral("v=") + QString::number(ms);
}

bool isHttps(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

QString progressText(double fraction)
{
    return QString::number(fraction * 100, 'f', 1) + QLatin1Char('%');
}

QString targetFolder(const QString &fallbackFolder)
{
    const QString system = AppPaths::downloadsDir();
    return system.isEmpty() || system == QLatin1String(".") ? fallbackFolder : system;
}

QCoro::Task<std::optional<QString>> fileMd5(QString path)
{
    co_return co_await QtConcurrent::run(md5Of, path);
}

bool md5Matches(const QString &digest, const QString &expected)
{
    // Blanks or a line end around the expected value do not count.
    return !expected.isEmpty() && digest.compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace DownloadFiles
