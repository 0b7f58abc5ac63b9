#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// A gate that a double's answer waits at until the test opens it, with a word the double may
// look at (which answer to let through). A signal of its own: Qt's notify signals
// (objectNameChanged) carry a private tag that Qt passes as a null pointer, and QCoro, which
// copies every argument of an awaited signal, would bind a reference to it.
class TestGate : public QObject {
    Q_OBJECT
public:
    // Sets the word and wakes every coroutine waiting at the gate.
    void open(const QString &word = {});
    const QString &word() const { return m_word; }
    // Completes at the next open().
    QCoro::Task<> pass();

signals:
    void opened();

private:
    QString m_word;
};
