#include "net/background_save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The bytes handed over wait in buffers of this size, used again once written: a fresh buffer for
// every piece costs more in page faults than the copy into it.
constexpr qsizetype bufferBytes = 1 << 20;
// Buffers kept for the next bytes; more than what a download lets wait is never needed.
constexpr qsizetype spareBuffers = 12;
// What one round writes at most: while it is written the caller goes on handing over the next
// bytes, up to what it lets wait (a download: 8 MB), so the network and the disk overlap.
constexpr qint64 roundBytes = 2 << 20;

// Puts the file in its target's place on the pool: the commit syncs the whole file.
QFuture<QString> commitOnPool(std::shared_ptr<QSaveFile> file)
{
    return QtConcurrent::run([file = std::move(file)]() mutable {
        const QString failure = file->commit() ? QString() : file->errorString();
        file.reset();
        return failure;
    });
}

// Drops the file and its partial copy on the pool, after any round under way (which holds it).
QFuture<void> dropOnPool(std::shared_ptr<QSaveFile> file)
{
    return QtConcurrent::run([file = std::move(file)]() mutable { file.reset(); });
}

} // namespace

struct BackgroundSaveFile::Round {
    QList<QByteArray> buffers; // handed back to be used again
    qint64 bytes = 0;          // handed to the round
    qint64 written = 0;
    QString error;             // empty when every write went through
};

BackgroundSaveFile::BackgroundSaveFile(const QString &path, QObject *parent)
    : QIODevice(parent)
    , m_file(std::make_shared<QSaveFile>(path))
{
}

BackgroundSaveFile::~BackgroundSaveFile()
{
    // A round under way holds the file and lets it go on its own thread when it ends.
    if (m_file && !m_writing)
        (void)dropOnPool(std::move(m_file));
}

bool BackgroundSaveFile::openForWriting()
{
    QDir().mkpath(QFileInfo(m_file->fileName()).absolutePath());
    if (!m_file->open(QIODevice::WriteOnly)) {
        setErrorString(m_file->errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 BackgroundSaveFile::readData(char *, qint64)
{
    return -1;
}

qint64 BackgroundSaveFile::writeData(const char *data, qint64 size)
{
    if (m_failed || !m_file)
        return -1;
    for (qint64 left = size; left > 0;) {
        if (m_waiting.isEmpty() || m_waiting.last().size() == bufferBytes) {
            QByteArray buffer = m_spare.isEmpty() ? QByteArray() : m_spare.takeLast();
            buffer.reserve(bufferBytes);
            m_waiting.append(std::move(buffer));
        }
        QByteArray &last = m_waiting.last();
        const qsizetype piece = qsizetype(qMin<qint64>(left, bufferBytes - last.size()));
        last.append(data, piece);
        data += piece;
        left -= piece;
    }
    m_unwritten += size;
    m_taken += size;
    if (!m_writing)
        startRound();
    return size;
}

void BackgroundSaveFile::startRound()
{
    m_writing = true;
    QList<QByteArray> slices;
    qint64 bytes = 0;
    while (!m_waiting.isEmpty() && bytes < roundBytes) {
        bytes += m_waiting.first().size();
        slices.append(m_waiting.takeFirst());
    }
    // Followed by a watcher of this object's own: a continuation with this object for its context
    // is handed the object by the pool's thread, which raced with its destruction.
    auto *watcher = new QFutureWatcher<Round>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Taken, not copied: a buffer shared with the future's copy could not be used again.
        roundEnded(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run([file = m_file, slices = std::move(slices)]() mutable {
        Round round;
        for (const QByteArray &slice : slices)
            round.bytes += slice.size();
        for (const QByteArray &slice : slices) {
            if (file->write(slice) != slice.size()) {
                // A write cut short by a full disk or a size limit may leave no error of its own.
                round.error = file->error() != QFileDevice::NoError ? file->errorString()
                                                                    : QStringLiteral("the disk took only part of the file");
                break;
            }
            round.written += slice.size();
        }
        round.buffers = std::move(slices);
        return round;
    }));
}

void BackgroundSaveFile::roundEnded(Round round)
{
    for (QByteArray &buffer : round.buffers) {
        if (m_spare.size() < spareBuffers) {
            buffer.resize(0);
            m_spare.append(std::move(buffer));
        }
    }
    m_writing = false;
    m_unwritten -= round.bytes;
    if (!round.error.isEmpty() && !m_failed) {
        m_failed = true;
        setErrorString(round.error);
        m_waiting.clear();
        m_unwritten = 0;
    }
    if (!m_waiting.isEmpty())
        startRound();
    if (round.written > 0)
        emit bytesWritten(round.written);
    // On a later turn: what waits may end this object's life.
    if (!m_writing) {
        for (const std::coroutine_handle<> waiter : std::exchange(m_waitingForRounds, {}))
            QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

// Waits until no round is under way: resumed once the last round's outcome was taken. (Not on a
// queued signal, which may come twice before the wait resumes and then runs in a finished
// coroutine.)
class BackgroundSaveFile::RoundsEnded {
public:
    explicit RoundsEnded(BackgroundSaveFile &file)
        : m_file(file)
    {
    }
    bool await_ready() const noexcept { return !m_file.m_writing; }
    void await_suspend(std::coroutine_handle<> waiter) { m_file.m_waitingForRounds.push_back(waiter); }
    void await_resume() const noexcept {}

private:
    BackgroundSaveFile &m_file;
};

QCoro::Task<> BackgroundSaveFile::roundsEnded()
{
    // A round started between the last one's end and this wait's resumption is waited for too.
    while (m_writing)
        co_await RoundsEnded(*this);
}

QCoro::Task<bool> BackgroundSaveFile::commit()
{
    // Tasks and futures are awaited by name: GCC 12 destroys the captures of a temporary inside a
    // co_await expression twice.
    QCoro::Task<> written = roundsEnded();
    co_await written;
    if (m_failed || !m_file) {
        QCoro::Task<> dropped = discard();
        co_await dropped;
        co_return false;
    }
    QFuture<QString> committed = commitOnPool(std::exchange(m_file, nullptr));
    const QString error = co_await committed;
    close();
    if (!error.isEmpty()) {
        setErrorString(error);
        co_return false;
    }
    co_return true;
}

void BackgroundSaveFile::drop()
{
    if (!m_failed) {
        m_failed = true;
        setErrorString(QStringLiteral("the file was dropped"));
    }
    for (const QByteArray &waiting : std::exchange(m_waiting, {}))
        m_unwritten -= waiting.size();
    if (m_file)
        (void)dropOnPool(std::exchange(m_file, nullptr));
}

QCoro::Task<> BackgroundSaveFile::discard()
{
    // Nothing more is taken from here on.
    if (!m_failed) {
        m_failed = true;
        setErrorString(QStringLiteral("the file was dropped"));
    }
    m_waiting.clear();
    QCoro::Task<> written = roundsEnded();
    co_await written;
    m_unwritten = 0;
    if (m_file) {
        QFuture<void> dropped = dropOnPool(std::exchange(m_file, nullptr));
        co_await dropped;
    }
    close();
}

#include "moc_background_save_file.cpp"
