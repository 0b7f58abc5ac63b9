#include "cdn_double.h"

#include <QDir>
#include <QFile>

CdnDouble::CdnDouble(HttpDoubleServer &server, const QString &prefix)
    : QObject(&server)
    , m_server(server)
    , m_prefix(prefix)
{
    server.routePrefix(prefix, [this](const RecordedRequest &request) { return serve(request.path.mid(m_prefix.size())); });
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

HttpDoubleServer::Answer CdnDouble::serve(const QString &path) const
{
    if (m_answers.contains(path))
        return m_answers.value(path);
    if (m_files.contains(path))
        return {200, "application/octet-stream", m_files.value(path)};
    if (!m_folder.isEmpty() && !path.contains(QLatin1String(".."))) {
        QFile file(QDir(m_folder).filePath(path));
        if (file.open(QIODevice::ReadOnly))
            return {200, "application/octet-stream", file.readAll()};
    }
    return {404, "text/plain", "not found"};
}
