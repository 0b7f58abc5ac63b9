#pragma once

#include "http_double_server.h"
#include "style_catalogue.h"

#include <QHash>
#include <QObject>

// The CDN on loopback: files under a path prefix, from memory or from a folder, each of which can
// be made to fail; and the art-fusion style pictures of a catalogue under "mix_style/", with the
// real CDN's square thumbnails ("?imageView2/1/w/W/h/H": scaled to cover, then cut to W x H).
class CdnDouble : public QObject {
    Q_OBJECT
public:
    // Serves requests under `prefix` ("/cdn/"), the style pictures of the standard catalogue
    // among them.
    CdnDouble(HttpDoubleServer &server, const QString &prefix = QStringLiteral("/cdn/"));

    // The URL of a file path below the prefix.
    QString url(const QString &path) const;
    void addFile(const QString &path, const QByteArray &bytes);
    // Files not added in memory are looked up below this folder.
    void serveFolder(const QString &folder) { m_folder = folder; }
    // Replaces the answer for one file path.
    void setAnswer(const QString &path, HttpDoubleServer::Answer answer);
    void setStyleCatalogue(StyleCatalogue catalogue) { m_styles = std::move(catalogue); }
    // Every answer waits at least this long after its request, as a far CDN's do.
    void setDelayMs(int ms) { m_delayMs = ms; }

    // The requests for files below the prefix, in arrival order.
    QList<RecordedRequest> requests() const;

private:
    HttpDoubleServer::Answer serve(const RecordedRequest &request) const;
    std::optional<HttpDoubleServer::Answer> stylePicture(const QString &name, const QByteArray &query) const;

    HttpDoubleServer &m_server;
    QString m_prefix;
    QString m_folder;
    QHash<QString, QByteArray> m_files;
    QHash<QString, HttpDoubleServer::Answer> m_answers;
    StyleCatalogue m_styles = StyleCatalogue::standard();
    int m_delayMs = 0;
};
