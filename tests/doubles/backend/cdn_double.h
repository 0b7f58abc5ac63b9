#pragma once

#include "http_double_server.h"

#include <QHash>
#include <QObject>

// The CDN on loopback: files under a path prefix, from memory or from a folder, each of which can
// be made to fail.
class CdnDouble : public QObject {
    Q_OBJECT
public:
    // Serves requests under `prefix` ("/cdn/").
    CdnDouble(HttpDoubleServer &server, const QString &prefix = QStringLiteral("/cdn/"));

    // The URL of a file path below the prefix.
    QString url(const QString &path) const;
    void addFile(const QString &path, const QByteArray &bytes);
    // Files not added in memory are looked up below this folder.
    void serveFolder(const QString &folder) { m_folder = folder; }
    // Replaces the answer for one file path.
    void setAnswer(const QString &path, HttpDoubleServer::Answer answer);

private:
    HttpDoubleServer::Answer serve(const QString &path) const;

    HttpDoubleServer &m_server;
    QString m_prefix;
    QString m_folder;
    QHash<QString, QByteArray> m_files;
    QHash<QString, HttpDoubleServer::Answer> m_answers;
};
