#include "net/background_save_file.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

QByteArray slice(char fill, qsizetype size)
{
    QByteArray bytes(size, fill);
    bytes[0] = '<';
    bytes[size - 1] = '>';
    return bytes;
}

class BackgroundSaveFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        QFile earlier(target());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }

    QString target() const { return dir.filePath(QStringLiteral("setup.exe")); }
    QByteArray targetBytes() const
    {
        QFile file(target());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

// The writer takes the bytes over without writing them on its caller's thread, writes them in the
// order it took them, tells what it wrote, and puts them in the target's place only on commit,
// whether the commit waits for writes under way or comes once they are done.
TEST_F(BackgroundSaveFileTest, writesInOrderAndTakesTheTargetsPlaceOnCommit)
{
    const QList<QByteArray> slices = {slice('a', 100), slice('b', 3 << 20), slice('c', 1), slice('d', 70000),
                                      slice('e', 5 << 20)};
    for (const bool commitAtOnce : {true, false}) {
        SCOPED_TRACE(commitAtOnce ? "committed with writes under way" : "committed once written");
        QByteArray whole;
        BackgroundSaveFile file(target());
        ASSERT_TRUE(file.openForWriting()) << file.errorString().toStdString();
        qint64 reported = 0;
        QObject::connect(&file, &QIODevice::bytesWritten, [&](qint64 bytes) { reported += bytes; });

        for (const QByteArray &bytes : slices) {
            EXPECT_EQ(file.write(bytes), bytes.size());
            whole += bytes;
        }
        // Nothing of it is reported written before the window's loop turns.
        EXPECT_EQ(file.bytesToWrite(), whole.size());
        EXPECT_EQ(file.taken(), whole.size());
        EXPECT_EQ(targetBytes(), "earlier");

        if (!commitAtOnce) {
            ASSERT_TRUE(waitUntil([&] { return file.bytesToWrite() == 0; }));
            EXPECT_EQ(targetBytes(), "earlier");
        }
        ASSERT_TRUE(runTask(file.commit())) << file.errorString().toStdString();
        EXPECT_EQ(reported, whole.size());
        EXPECT_TRUE(targetBytes() == whole);
        EXPECT_EQ(files(), QStringList{QStringLiteral("setup.exe")});

        QFile earlier(target());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
}

// Dropped, with writes still waiting or not, or destroyed before its commit: the earlier file stays
// and nothing is left beside it. Dropped at once, the partial file is let go without another turn
// of the loop.
TEST_F(BackgroundSaveFileTest, aDroppedFileLeavesTheEarlierOneAndNothingBesideIt)
{
    enum class End { discarded, destroyed, droppedAtOnce };
    for (const End end : {End::discarded, End::destroyed, End::droppedAtOnce}) {
        SCOPED_TRACE(int(end));
        {
            BackgroundSaveFile file(target());
            ASSERT_TRUE(file.openForWriting());
            file.write(slice('x', 2 << 20));
            file.write(slice('y', 10));
            if (end == End::discarded) {
                runTask(file.discard());
                EXPECT_FALSE(file.isOpen());
                EXPECT_FALSE(runTask(file.commit()));
            } else if (end == End::droppedAtOnce) {
                file.drop();
                QThreadPool::globalInstance()->waitForDone();
                EXPECT_TRUE(TestSupport::openFilesUnder(dir.path()).isEmpty());
                EXPECT_EQ(file.write("z"), -1) << "nothing is taken after the drop";
                EXPECT_FALSE(runTask(file.commit()));
            }
        }
        EXPECT_TRUE(waitUntil([&] { return files() == QStringList{QStringLiteral("setup.exe")}; }))
            << files().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(targetBytes(), "earlier");
    }
}

// A write the disk refuses (here a file size limit, as a full disk would) fails every later write
// with its reason and the commit, and the earlier file stays.
TEST_F(BackgroundSaveFileTest, aWriteTheDiskRefusesFailsTheRestAndTheCommit)
{
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 64 << 10;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    BackgroundSaveFile file(target());
    ASSERT_TRUE(file.openForWriting());
    EXPECT_EQ(file.write(slice('a', 48 << 10)), 48 << 10);
    EXPECT_EQ(file.write(slice('b', 48 << 10)), 48 << 10);
    const bool settled = waitUntil([&] { return file.bytesToWrite() == 0; });
    const qint64 later = file.write(slice('c', 10));
    const QString reason = file.errorString();
    const bool committed = runTask(file.commit());

    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(settled);
    EXPECT_EQ(later, -1);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(committed);
    EXPECT_EQ(targetBytes(), "earlier");
    EXPECT_TRUE(waitUntil([&] { return files() == QStringList{QStringLiteral("setup.exe")}; }))
        << files().join(QLatin1Char(' ')).toStdString();
}

} // namespace
