/*
 * Answers requests below one path prefix of the shared loopback server. The rest of the path is
 * tried against the set answers, the files in memory, the drawn style pictures and the folder, in
 * that order; the first match wins, and without one the answer is 404. The route reads these
 * tables at each request, so a change made after construction counts from the next request on.
 */
#include "cdn_double.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>

CdnDouble::CdnDouble(HttpDoubleServer &server, const QString &prefix)
    : QObject(&server)
    , m_server(server)
    , m_prefix(prefix)
{
    // The longer delay wins: an answer set with 500 ms keeps them when m_delayMs is 200.
    server.routePrefix(prefix, [this](const RecordedRequest &request) {
        HttpDoubleServer::Answer answer = serve(request);
        answer.delayMs = std::max(answer.delayMs, m_delayMs);
        return answer;
    });
}

QString CdnDouble::url(const QString &path) const
{
    return m_server.baseUrl() + m_prefix + path;
}

void CdnDouble::addFile(const QString &path, const QByteArray &bytes)
{
    m_files.insert(path, bytes);
}

void CdnDouble::setAnswer(const QString &path, HttpDoubleServer::Answer answer)
{
    m_answers.insert(path, std::move(answer));
}

QList<RecordedRequest> CdnDouble::requests() const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_server.requests())
        if (request.path.startsWith(m_prefix))
            matching.append(request);
    return matching;
}

HttpDoubleServer::Answer CdnDouble::serve(const RecordedRequest &request) const
{
    // Keys are relative to the prefix: with "/cdn/", a request for "/cdn/a.png" looks up "a.png".
    const QString path = request.path.mid(m_prefix.size());
    if (m_answers.contains(path))
        return m_answers.value(path);
    if (m_files.contains(path))
        return {200, "application/octet-stream", m_files.value(path)};
    static const QString styleFolder = QStringLiteral("mix_style/");
    if (path.startsWith(styleFolder)) {
        // A name the catalogue lacks falls through to the folder, which may hold its own
        // "mix_style/".
        if (auto answer = stylePicture(path.mid(styleFolder.size()), request.rawQuery))
            return *answer;
    }
    if (!m_folder.isEmpty() && !path.contains(QLatin1String(".."))) {
        QFile file(QDir(m_folder).filePath(path));
        if (file.open(QIODevice::ReadOnly))
            return {200, "application/octet-stream", file.readAll()};
    }
    return {404, "text/plain", "not found"};
}

std::optional<HttpDoubleServer::Answer> CdnDouble::stylePicture(const QString &name, const QByteArray &query) const
{
    if (!m_styles.find(name))
        return std::nullopt;
    const QSize original = StyleCatalogue::originalSize(name);
    static const QRegularExpression thumbnail(QStringLiteral("(?:^|&)imageView2/1/w/(\\d+)/h/(\\d+)(?:&|$)"));
    const QRegularExpressionMatch match = thumbnail.match(QString::fromLatin1(query));
    if (!match.hasMatch())
        return HttpDoubleServer::Answer{200, "image/png", StyleCatalogue::drawn(name, original)};
    // A number too large for toInt gives 0, which the clamp raises to 1, so the scaled image is
    // not empty.
    const QSize wanted(std::clamp(match.captured(1).toInt(), 1, 2000), std::clamp(match.captured(2).toInt(), 1, 2000));
    QImage full;
    full.loadFromData(StyleCatalogue::drawn(name, original), "PNG");
    // Scaled to cover, then cut from the middle: 320x240 wanted at 100x100 becomes 133x100, and
    // the cut starts at x = 16.
    const QImage covered = full.scaled(wanted, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage cut = covered.copy((covered.width() - wanted.width()) / 2, (covered.height() - wanted.height()) / 2,
                                    wanted.width(), wanted.height());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    cut.save(&buffer, "PNG");
    return HttpDoubleServer::Answer{200, "image/png", bytes};
}

#include "moc_cdn_double.cpp"
