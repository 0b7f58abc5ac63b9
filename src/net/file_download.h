#pragma once

#include "core/i_file_download.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CancelToken;

// One file download that a dialog follows, over the HTTP client. Only https addresses are
// fetched. The body is written beside the target and takes the target's place only once all of it
// arrived, so a failed or cancelled download leaves no partial file and an earlier file of that
// name as it was. Destroying the object cancels a download under way.
class FileDownload : public IFileDownload {
    Q_OBJECT
public:
    explicit FileDownload(NetX netx, QObject *parent = nullptr);
    ~FileDownload() override;

    // What the dialogs' logic is handed to make its downloads with `netx`.
    static Maker maker(NetX netx);

    // Fetches `url` into `path`. While it runs progressed() tells each report: the fraction and
    // its text when the server gave a size, else the bytes so far. The fraction stays below 1
    // until the file is in place, so whoever waits for 1 finds the file there.
    QCoro::Task<Outcome> run(QString url, QString path) override;
    void cancel() override;

    bool isRunning() const override { return m_running; }
    const Progress &progress() const override { return m_progress; }
    // The failure's code (HTTP status, or NetX's fixed codes) after a failed run.
    int failureCode() const override { return m_failureCode; }

    // A finished state for a file that is already in place.
    static Progress complete();
    // "1.2 MB": what an unknown-size download shows in place of a percentage.
    static QString sizeText(qint64 bytes);

private:
    void report(qint64 received, qint64 total);

    NetX m_netx;
    std::shared_ptr<CancelToken> m_token;
    Progress m_progress;
    bool m_running = false;
    int m_failureCode = 0;
};
