#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <vector>

class QSaveFile;

// A file written beside its target on the thread pool and put in the target's place only when
// committed: a download's file. On the window's thread a write may wait for the disk for seconds
// once the system holds many unwritten pages, and the commit syncs the whole file; here that
// thread only hands the bytes over. What it handed over and the pool has not written yet is
// bytesToWrite(), and bytesWritten() follows the writes, so a reader can wait for a slow disk
// instead of piling bytes up. One write that fails fails every later one with its reason.
// Destroying the object without commit() drops the partial file, off the window's thread.
class BackgroundSaveFile : public QIODevice {
    Q_OBJECT
public:
    explicit BackgroundSaveFile(const QString &path, QObject *parent = nullptr);
    ~BackgroundSaveFile() override;

    // Opens the file for writing, making its folder when needed; false with errorString().
    bool openForWriting();
    // The bytes taken so far, written or not.
    qint64 taken() const { return m_taken; }
    qint64 bytesToWrite() const override { return m_unwritten; }
    bool isSequential() const override { return true; }

    // Waits for every write, then puts the file in its target's place. False with errorString()
    // when a write or the commit failed; the target is then as it was and the partial file gone.
    QCoro::Task<bool> commit();
    // Drops what was written and what waits; the target stays as it was.
    QCoro::Task<> discard();
    // As discard(), but the partial file is let go at once, without a later turn of the loop: a
    // window that ends mid-download may never turn it again. A round under way lets it go as it
    // ends. Every later write fails.
    void drop();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    // Hands what waits to the pool, one round at a time: the file is never written from two
    // threads at once.
    struct Round;
    void startRound();
    void roundEnded(Round round);
    QCoro::Task<> roundsEnded();
    class RoundsEnded;

    std::shared_ptr<QSaveFile> m_file;
    // What waits for the rounds to end, resumed once none is under way.
    std::vector<std::coroutine_handle<>> m_waitingForRounds;
    QList<QByteArray> m_waiting;
    QList<QByteArray> m_spare;
    qint64 m_unwritten = 0;
    qint64 m_taken = 0;
    bool m_writing = false;
    bool m_failed = false;
};
