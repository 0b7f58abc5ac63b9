#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

// Which local files an engine may read for a request. The paths in an engine request map come from
// the panels, but a map that travels between windows or a task descriptor echoed by a peer could
// name any file; an engine that read it would send the user's file to a server. So a file is read
// only when it lies, after its links are resolved, inside one of the program's own folders (the
// export folders live inside the data folder), or when the user picked exactly that file, and
// only when it decodes as a picture.
//
// One per window, shared by its engines; a window that lets the user pick a picture tells the gate.
class EngineFileGate {
public:
    static constexpr const char *serviceName = "EngineFileGate";
    // The largest picture file read for a request.
    static constexpr qint64 maxFileBytes = 256LL << 20;

    // `roots`: the folders whose files may be read.
    explicit EngineFileGate(QStringList roots);

    // Lets `path` be read although it lies outside the roots: the user chose it.
    void allowPicked(const QString &path);

    // Whether `path` is an absolute path of an existing file that lies inside a root or was picked.
    bool mayRead(const QString &path) const;

    // Whether files may be written into the folder `folder`: an absolute path inside a root.
    bool mayWriteIn(const QString &folder) const;

    // The file's bytes as standard base64 when it may be read and decodes as a picture; the reason
    // otherwise.
    struct Read {
        std::optional<std::string> base64;
        QString refusal;
    };
    QCoro::Task<Read> readPicture(QString path) const;

private:
    QStringList m_roots;
    QSet<QString> m_picked;
};
