#pragma once

#include <QObject>

// A caller's handle to abort a request it started. One token may serve several requests; once
// cancelled it stays cancelled, and a request started with it afterwards fails at once.
class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};
