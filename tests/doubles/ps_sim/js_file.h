#pragma once

#include "js_object.h"

#include <QFile>
#include <QJSValue>

#include <memory>

// ExtendScript's File as the library uses it. open() detects the encoding (a BOM or valid UTF-8,
// else the system encoding, here a Western code page that cannot hold Chinese) and so replaces
// whatever the script set before: a script must set `encoding` after open(). Writes go straight
// to the file, as Photoshop writes in place.
class JsFile : public JsObject {
    Q_OBJECT
    Q_CLASSINFO("variadic", "write writeln")
    Q_PROPERTY(bool exists READ exists)
    Q_PROPERTY(QString fsName READ fsName)
    Q_PROPERTY(QString fullName READ fsName)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QJSValue parent READ parent)
    Q_PROPERTY(double length READ length)
    Q_PROPERTY(QString error READ error)
    Q_PROPERTY(QString encoding READ encoding WRITE setEncoding)
    Q_PROPERTY(QString lineFeed READ lineFeed WRITE setLineFeed)

public:
    static inline const QString systemEncoding = QStringLiteral("CP1252");

    JsFile(ScriptBridge &bridge, const QString &path);
    ~JsFile() override;

    QString path() const { return m_path; }
    bool exists() const;
    QString fsName() const { return m_path; }
    QString name() const;
    QJSValue parent();
    double length() const;
    QString error() const { return m_error; }
    QString encoding() const { return m_encoding; }
    void setEncoding(const QString &encoding);
    QString lineFeed() const { return m_lineFeed; }
    void setLineFeed(const QString &lineFeed);

    Q_INVOKABLE bool open(const QJSValue &mode, const QJSValue &type, const QJSValue &creator);
    Q_INVOKABLE QJSValue read(const QJSValue &chars);
    Q_INVOKABLE bool write(const QJSValue &texts);
    Q_INVOKABLE bool writeln(const QJSValue &texts);
    Q_INVOKABLE bool close();
    Q_INVOKABLE bool remove();

private:
    bool put(const QString &text);
    QString decode(const QByteArray &bytes) const;
    QByteArray encode(const QString &text) const;

    QString m_path;
    QString m_encoding = systemEncoding;
    QString m_lineFeed = QStringLiteral("Windows");
    QString m_error;
    std::unique_ptr<QFile> m_file;
    QByteArray m_content;  // what a file opened for reading holds
    qsizetype m_readAt = 0;
};
