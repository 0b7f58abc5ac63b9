#pragma once

#include <QProcess>
#include <QString>

#include <span>

// The longest a test waits for a helper process to start, answer or end: far beyond what any takes
// on a busy machine, so only a hung helper reaches it.
inline constexpr int helperWaitMs = 120000;

// Another window's process holding the lock of a store file (core_test_helper hold-lock). `form`:
// "complete" (a writer inside its save), "empty" (a writer between creating the lock file and
// writing its owner into it), "empty-flocked" (the same writer once it holds the native lock).
class LockHolder {
public:
    LockHolder(const QString &storePath, const QString &form);
    ~LockHolder();

    bool holding() const { return m_holding; }
    qint64 pid() const { return m_process.processId(); }

    // SIGKILL. With `reap` false the test process, its parent, has not yet collected it: the
    // owner's pid still exists, as a zombie, as it does while a main window is busy.
    void kill(bool reap);
    // Lets it release the lock and end.
    void release();

private:
    QProcess m_process;
    bool m_holding = false;
};

// The ways a writer dies holding a lock, as the next writer finds them.
struct KilledWriter {
    const char *name;
    const char *form;  // LockHolder's form
    bool reaped;       // its parent has collected it
};
std::span<const KilledWriter> killedWriters();
