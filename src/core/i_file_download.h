#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// One file download that a dialog follows, without the dialog knowing the HTTP client: the
// composition root hands the dialogs' logic a maker, so the logic stays testable and the modules
// that draw it need no network. An implementation writes the body beside the target and puts it
// in place only when whole, and cancels a download under way when it is destroyed (a download
// ends with whoever owns it: the view showing it, or the window).
class IFileDownload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { complete, failed, cancelled, refused };

    struct Progress {
        double fraction = 0;          // 1 only once the file is complete
        QString text = QStringLiteral("0%");
        qint64 received = 0;
        bool sizeKnown = false;
    };

    // A new download owned by `parent`.
    using Maker = std::function<IFileDownload *(QObject *parent)>;

    using QObject::QObject;
    ~IFileDownload() override;

    // Fetches `url` into `path`. While it runs progressed() tells each report; the fraction stays
    // below 1 until the file is in place, so whoever waits for 1 finds the file there.
    virtual QCoro::Task<Outcome> run(QString url, QString path) = 0;
    virtual void cancel() = 0;

    virtual bool isRunning() const = 0;
    virtual const Progress &progress() const = 0;
    // The failure's code (HTTP status, or the client's fixed codes) after a failed run.
    virtual int failureCode() const = 0;

signals:
    void progressed();
};
