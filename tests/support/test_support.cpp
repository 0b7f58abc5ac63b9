/*
 * Lets plain test code drive Qt's event loop, helper processes and coroutines. Waiting comes down
 * to waitUntil(), which turns the loop between looks at a condition: startDouble() and
 * helperEndsAfterCue() read a program's output through it, and runTask() waits through it for a
 * coroutine's end. freshTexts() in turn loads its language through runTask(), after it has
 * replaced the preferences store.
 */
#include "support/test_support.h"

#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/sp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace TestSupport {

QString startDouble(QProcess &program, const QString &path, const QStringList &arguments)
{
    program.start(path, arguments);
    if (!program.waitForStarted())
        return {};
    // Output may come in pieces, so it is gathered until a line break shows that the first line is
    // whole. If none comes in time, the pattern is tried on what there is, and without a match
    // captured(1) is empty.
    QString banner;
    waitUntil([&] {
        banner += QString::fromUtf8(program.readAllStandardOutput());
        return banner.contains(QLatin1Char('\n'));
    });
    return QRegularExpression(QStringLiteral("on (http://127\\.0\\.0\\.1:\\d+)")).match(banner).captured(1);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // One look per turn, and its answer kept: a condition may consume what it looks at (a
    // process's output read as it comes), so a second look would miss what the first one saw.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void drainEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QStringList openFilesUnder(const QString &folder)
{
    // The links under /proc/self/fd name resolved paths, so the folder is resolved too. The
    // closing slash keeps a sibling out: "/a/b/" does not match "/a/bc/file".
    const QString root = QDir(folder).canonicalPath() + QLatin1Char('/');
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        if (target.startsWith(root))
            open.append(target);
    }
    return open;
}

void settle()
{
    drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString dataDir()
{
    return QString::fromLocal8Bit(qgetenv("PIXVANE_DATA_DIR"));
}

QString helperPath(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

QString helperEndsAfterCue(const QString &name, const QStringList &arguments, const QByteArray &cue, int endMs)
{
    QProcess helper;
    helper.start(helperPath(name), arguments);
    if (!helper.waitForStarted())
        return QStringLiteral("it did not start");
    if (!waitUntil([&] { return helper.readAllStandardOutput().contains(cue); }, 300000))
        return QStringLiteral("it never said ") + QString::fromUtf8(cue);
    QElapsedTimer sinceCue;
    sinceCue.start();
    if (!helper.waitForFinished(endMs)) {
        // Taken before the kill, so the message does not count the time the killing takes.
        const qint64 ranOn = sinceCue.elapsed();
        helper.kill();
        helper.waitForFinished();
        return QStringLiteral("still running %1 ms after it said %2").arg(ranOn).arg(QString::fromUtf8(cue));
    }
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return QStringLiteral("it ended with code %1: ").arg(helper.exitCode())
            + QString::fromUtf8(helper.readAllStandardError());
    return {};
}

void runTask(QCoro::Task<> task, int timeoutMs)
{
    bool finished = false;
    std::exception_ptr error;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            // Kept and thrown again below, so that it reaches the caller's test code instead of
            // staying in the waiter's task.
            error = std::current_exception();
        }
        finished = true;
    };
    // A QCoro task starts at once: one that never suspends has set `finished` before the first
    // look below.
    auto running = waiter();
    waitUntil([&] { return finished; }, timeoutMs);
    if (!finished)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
}

std::shared_ptr<I18N> freshTexts()
{
    // The file is removed between closing and opening, so the store that opens finds no
    // preferences of an earlier case.
    SP::closeForTests();
    QFile::remove(AppPaths::preferencesFile());
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    runTask(texts->LoadLangCfg());
    return texts;
}

} // namespace TestSupport
