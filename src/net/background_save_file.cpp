#include "net/background_save_file.h"

#include <QDir>
#include <QFileInfo>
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

struct Round {
    QList<QByteArray> buffers; // handed back to be used again
    qint64 bytes = 0;          // handed to the round
    qint64 written = 0;
    QString error;             // empty when every write went through
};

} // namespace

BackgroundSaveFile::BackgroundSaveFile(const QString &path, QObject *parent)
    : QIODevice(parent)
    , m_file(std::make_shared<QSaveFile>(path))
{
}

BackgroundSaveFile::~BackgroundSaveFile()
{
    // A round under way holds the file and lets it go on its own thread when it ends.
    if (m_file && !m_writing)
        (void)QtConcurrent::run([file = std::move(m_file)]() mutable { file.reset(); });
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
    QtConcurrent::run([file = m_file, slices = std::move(slices)]() mutable {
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
    }).then(this, [this](QFuture<Round> done) {
        // Taken, not copied: a buffer shared with the future's copy could not be used again.
        Round round = done.takeResult();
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
    });
}

// Waits until no round is under way. (Not on a signal: a queued one that came twice before the
// wait resumed would run the second time in a finished coroutine; not on a round's continuation
// either: its future is finished on this thread, after the wait would look.)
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
    co_await roundsEnded();
    if (m_failed || !m_file) {
        co_await discard();
        co_return false;
    }
    std::shared_ptr<QSaveFile> file = std::exchange(m_file, nullptr);
    const QString error = co_await QtConcurrent::run([file = std::move(file)]() mutable {
        const QString failure = file->commit() ? QString() : file->errorString();
        file.reset();
        return failure;
    });
    close();
    if (!error.isEmpty()) {
        setErrorString(error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> BackgroundSaveFile::discard()
{
    // Nothing more is taken from here on.
    if (!m_failed) {
        m_failed = true;
        setErrorString(QStringLiteral("the file was dropped"));
    }
    m_waiting.clear();
    co_await roundsEnded();
    m_unwritten = 0;
    if (std::shared_ptr<QSaveFile> file = std::exchange(m_file, nullptr))
        co_await QtConcurrent::run([file = std::move(file)]() mutable { file.reset(); });
    close();
}

#include "moc_background_save_file.cpp"
