/*
 * Runs a download as a coroutine and turns its course into progress values, a signal and an
 * outcome. run() makes a new cancel token each time, which cancel() and the destructor use to end
 * the transfer; report() feeds the progress in between. The object may be deleted while run()
 * waits, so after the wait run() works on locals until it has checked that the object still
 * exists.
 */
#include "net/file_download.h"

#include "core/download_files.h"
#include "core/log_x.h"
#include "net/cancel_token.h"
#include "net/download_request.h"
#include "net/netx_exception.h"

#include <QPointer>

namespace {

// Below 1 by less than the text's last decimal: a complete body shows "100.0%" a moment before
// its file is in place, but never counts as done.
constexpr double almostDone = 0.9999;
// A stalled transfer ends after this long without a byte; a slow one that moves goes on.
constexpr int stallTimeoutMs = 30000;

} // namespace

FileDownload::FileDownload(NetX netx, QObject *parent)
    : IFileDownload(parent)
    , m_netx(std::move(netx))
{
}

IFileDownload::Maker FileDownload::maker(NetX netx)
{
    // Every call makes a new object with its own copy of the NetX.
    return [netx = std::move(netx)](QObject *parent) -> IFileDownload * { return new FileDownload(netx, parent); };
}

FileDownload::~FileDownload()
{
    // Ends a transfer under way; run() then finishes without this object.
    cancel();
}

FileDownload::Progress FileDownload::complete()
{
    Progress done;
    done.fraction = 1;
    done.text = DownloadFiles::progressText(1);
    done.sizeKnown = true;
    return done;
}

QString FileDownload::sizeText(qint64 bytes)
{
    // 1536 bytes give "1.5 KB", and 1048576 bytes are the first to be shown in MB, as "1.0 MB".
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

void FileDownload::cancel()
{
    // No token exists before the first run. Afterwards the last one stays, and cancelling it again
    // does nothing.
    if (m_token)
        m_token->cancel();
}

void FileDownload::report(qint64 received, qint64 total)
{
    m_progress.received = received;
    // A total of 0 or less means the size is unknown; this also keeps the division below from
    // dividing by zero.
    m_progress.sizeKnown = total > 0;
    if (m_progress.sizeKnown) {
        // At 500 of 500 bytes the fraction stops at 0.9999 while the text is made from the full 1.
        // Only run() sets the fraction to 1.
        m_progress.fraction = qMin(double(received) / double(total), almostDone);
        m_progress.text = DownloadFiles::progressText(double(received) / double(total));
    } else {
        m_progress.fraction = 0;
        m_progress.text = sizeText(received);
    }
    emit progressed();
}

QCoro::Task<FileDownload::Outcome> FileDownload::run(QString url, QString path)
{
    // Refused before any state changes, so the last run's progress and failure code stay and no
    // signal goes out.
    if (!DownloadFiles::isHttps(url)) {
        LogX::w(QStringLiteral("download refused, not an https address"));
        co_return Outcome::refused;
    }
    // The state is reset before the signal, so a slot sees a running download at zero and not the
    // last run's end.
    m_running = true;
    m_failureCode = 0;
    m_progress = Progress{};
    emit progressed();

    // The local share keeps the token readable after the wait, even when the object and its
    // m_token are gone.
    auto token = std::make_shared<CancelToken>();
    m_token = token;
    auto request = std::make_shared<DownloadRequest>(url, path);
    request->cancelToken = token;
    request->receiveTimeout = stallTimeoutMs;
    const QPointer<FileDownload> self(this);
    const auto onProgress = [self](qint64 received, qint64 total) {
        if (self)
            self->report(received, total);
    };

    // Kept here: `this` may be gone when the transfer ends.
    const NetX netx = m_netx;
    Outcome outcome = Outcome::complete;
    int code = 0;
    try {
        co_await netx.download(request, onProgress, false);
    } catch (const NetXException &error) {
        outcome = error.errorType() == NetXErrorType::interrupt ? Outcome::cancelled : Outcome::failed;
        code = error.code();
    }
    // A cancel wins over whatever the transfer reported, even when it completed or failed just
    // before the cancel took hold.
    if (token->isCancelled())
        outcome = Outcome::cancelled;
    // The object's fields may be touched only after this check.
    if (!self)
        co_return outcome;
    m_running = false;
    // Still 0 unless a NetXException brought a code, which a cancelled run keeps too.
    m_failureCode = code;
    if (outcome == Outcome::complete) {
        m_progress = complete();
        // Nothing of the object is used after this signal, so a slot may delete it.
        emit progressed();
    }
    co_return outcome;
}

#include "moc_file_download.cpp"
