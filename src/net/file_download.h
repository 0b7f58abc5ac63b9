#pragma once

#include "net/netx.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CancelToken;

// One file download that a dialog follows. Only https addresses are fetched. The body is written
// beside the target and takes the target's place only once all of it arrived, so a failed or
// cancelled download leaves no partial file and an earlier file of that name as it was.
// Destroying the object cancels a download under way: a download belongs to the view showing it.
class FileDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { complete, failed, cancelled, refused };

    struct Progress {
        double fraction = 0;          // 1 only once the file is complete
        QString text = QStringLiteral("0%");
        qint64 received = 0;
        bool sizeKnown = false;
    };

    explicit FileDownload(NetX netx, QObject *parent = nullptr);
    ~FileDownload() override;

    // Fetches `url` into `path`. While it runs progressed() tells each report: the fraction and
    // its text when the server gave a size, else the bytes so far. The fraction stays below 1
    // until the file is in place, so whoever waits for 1 finds the file there.
    QCoro::Task<Outcome> run(QString url, QString path);
    void cancel();

    bool isRunning() const { return m_running; }
    const Progress &progress() const { return m_progress; }
    // The failure's code (HTTP status, or NetX's fixed codes) after a failed run.
    int failureCode() const { return m_failureCode; }

    // A finished state for a file that is already in place.
    static Progress complete();
    // "1.2 MB": what an unknown-size download shows in place of a percentage.
    static QString sizeText(qint64 bytes);

signals:
    void progressed();

private:
    void report(qint64 received, qint64 total);

    NetX m_netx;
    std::shared_ptr<CancelToken> m_token;
    Progress m_progress;
    bool m_running = false;
    int m_failureCode = 0;
};
