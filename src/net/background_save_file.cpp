#include "net/background_save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// What one round writes at most: while it is written the caller goes on handing over the next
// bytes, up to what it lets wait (a download: 8 MB), so the network and the disk overlap.
constexpr qint64 roundBytes = 2 << 20;

struct Round {
    qint64 bytes = 0;  // handed to the round
    qint64 written = 0;
    QString error;     // empty when every write went through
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
    m_waiting.append(QByteArray(data, qsizetype(size)));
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
    m_round = QtConcurrent::run([file = m_file, slices = std::move(slices)] {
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
        return round;
    }).then(this, [this](const Round &round) {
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
    });
}

QCoro::Task<> BackgroundSaveFile::roundsEnded()
{
    // On the rounds' own futures: a signal may come twice before a wait for it resumes.
    while (m_writing) {
        const QFuture<void> round = m_round;
        co_await round;
    }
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
