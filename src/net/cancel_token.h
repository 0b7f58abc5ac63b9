#pragma once

#include <QObject>
#include <QString>

// A caller's handle to abort a request it started. One token may serve several requests; once
// cancelled it stays cancelled, and a request started with it afterwards fails at once.
class CancelToken : public QObject {
    Q_OBJECT
public:
    // `reason` says who cancelled ("user cancel"); the failure of the request names it.
    void cancel(const QString &reason = {});
    bool isCancelled() const { return m_cancelled; }
    const QString &reason() const { return m_reason; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
    QString m_reason;
};
