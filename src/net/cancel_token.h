#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CancelFlag;

// A caller's handle to abort a request it started. One token may serve several requests; once
// cancelled it stays cancelled, and a request started with it afterwards fails at once.
class CancelToken : public QObject {
    Q_OBJECT
public:
    CancelToken();
    ~CancelToken() override;

    // `reason` says who cancelled ("user cancel"); the failure of the request names it.
    void cancel(const QString &reason = {});
    bool isCancelled() const { return m_cancelled; }
    const QString &reason() const { return m_reason; }
    // The same cancel for work on other threads (the reading of a request's answer): cancelled
    // with the token, with its reason.
    std::shared_ptr<const CancelFlag> flag() const;

signals:
    void cancelled();

private:
    bool m_cancelled = false;
    QString m_reason;
    std::shared_ptr<CancelFlag> m_flag;
};
