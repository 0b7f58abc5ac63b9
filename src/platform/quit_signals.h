#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals that ask a process to end (SIGTERM, SIGINT, SIGHUP) into a signal on the UI
// thread, so that the window can quit its event loop and wind down in order: the window host
// closes its tool windows and removes its socket file, stores finish their writes. Left to the
// default action the process would vanish mid-step instead.
//
// The handler only writes the signal's number to a pipe (async-signal-safe); everything else runs
// on the event loop. A second signal of the same kind gets the default action, so a process stuck
// while winding down can still be ended. One per process; on systems without these signals it
// watches nothing.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
