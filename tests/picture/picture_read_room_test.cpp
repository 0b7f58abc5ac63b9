#include "picture/picture_read_room.h"
#include "picture/picture_region.h"

#include "hostile_pictures.h"
#include "support/peak_memory.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

using HostilePictures::JpegCoding;

// Where the readers of a test's files stop: each read of a file stops when it asks for the bytes
// past the first `readFreely` until the test lets them all go on.
class ReadStop {
public:
    explicit ReadStop(qint64 readFreely)
        : m_readFreely(readFreely)
    {
    }

    qint64 readFreely() const { return m_readFreely; }

    // Waits until the readers may go on past the stop.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_stopped;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_stopped;
    }

    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // The readers stopped once `settled` holds of them, which it is asked every few milliseconds
    // (what it looks at besides may change unseen), or after a minute: a test that hangs says so.
    int stoppedOnce(const std::function<bool(int)> &settled)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::unique_lock lock(m_mutex);
        while (!settled(m_stopped) && std::chrono::steady_clock::now() < end)
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        return m_stopped;
    }

private:
    const qint64 m_readFreely;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_stopped = 0;
    bool m_open = false;
};

// A file in memory whose reader stops at `stop`.
class StoppingFile : public QIODevice {
public:
    StoppingFile(const QByteArray &bytes, ReadStop &stop)
        : m_bytes(bytes)
        , m_stop(stop)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        if (pos() + most > m_stop.readFreely() && !m_passed) {
            m_stop.pass();
            m_passed = true;
        }
        const qint64 count = std::clamp<qint64>(m_bytes.size() - pos(), 0, most);
        std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    ReadStop &m_stop;
    bool m_passed = false;
};

// A picture of 2048 px, baseline (4:2:0) or progressive CMYK: read whole, the progressive one holds
// 16 MB of result and 32 MB of coefficients, and its file is far longer than what the reader's
// header takes of it (64 KB).
QByteArray coded(bool progressiveCmyk)
{
    QImage picture(2048, 2048, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 2048, 2048);
    gradient.setColorAt(0, QColor(230, 30, 40));
    gradient.setColorAt(1, QColor(20, 200, 230));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(QColor(20, 20, 60), 3));
    for (int at = 0; at < 2048; at += 16)
        painter.drawLine(at, 0, 2048 - at, 2048);
    painter.end();
    JpegCoding coding;
    if (progressiveCmyk) {
        coding.colours = JpegCoding::Colours::cmyk;
        coding.hSampling = 1;
        coding.vSampling = 1;
        coding.progressive = true;
    }
    return HostilePictures::jpegCoded(picture, coding);
}

constexpr qint64 heldByARead = qint64(48) << 20;

// Every block of 1 MB or more its own mapping, given back to the system when freed, so that the
// peak of what the process holds resident is the peak of what the reads held. Else the allocator
// keeps what one thread freed for that thread (each its own arena), and four reads on four threads
// seem to hold four reads' memory however few of them ran at once. glibc's default is given back
// after, without its raising the bound as large blocks are freed.
class LargeBlocksMapped {
public:
    LargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }
    ~LargeBlocksMapped() { mallopt(M_MMAP_THRESHOLD, 128 << 10); }
};

// Four whole reads of the picture started at once in `room`, put in the place of the program's,
// each stopped in its file's scans until `whileStopped` has looked at them.
class FourReadsAtOnce {
public:
    FourReadsAtOnce(PictureReadRoom &room, const QByteArray &bytes)
        : m_room(room)
        , m_bytes(bytes)
        , m_stop(qint64(128) << 10)
    {
        PictureReadRoom::replaceForTests(&room);
    }

    ~FourReadsAtOnce() { PictureReadRoom::replaceForTests(nullptr); }

    // How many reads gave the whole picture (each let go at once: what the caller keeps is not
    // the reads'), once `whileStopped` has been told how many reads stopped in their scans when
    // every other waited for room (or every read stopped).
    int run(const std::function<void(int)> &whileStopped)
    {
        std::atomic<int> read = 0;
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i) {
            readers.emplace_back([&] {
                StoppingFile file(m_bytes, m_stop);
                if (PictureRegion::read(&file, QRect(0, 0, 2048, 2048)).size() == QSize(2048, 2048))
                    ++read;
            });
        }
        whileStopped(m_stop.stoppedOnce([&](int stopped) { return stopped + m_room.waiting() == 4; }));
        m_stop.open();
        for (std::thread &reader : readers)
            reader.join();
        return read;
    }

private:
    PictureReadRoom &m_room;
    const QByteArray m_bytes;
    ReadStop m_stop;
};

// The engine's checks of results that arrive together run one per core. Four whole reads started
// at once in a room of two of them read two at a time: the other two wait, and the four hold
// together no more than the room. A read that holds little goes on meanwhile: a tile of a large
// picture of one scan, decoded at an eighth of its size.
TEST(PictureReadRoom, fourWholeReadsStartedAtOnce_holdAtMostTheRoom)
{
    const QByteArray bytes = coded(true);
    ASSERT_GT(bytes.size(), qint64(256) << 10);
    const QByteArray baseline = coded(false);
    const qint64 roomBytes = 2 * heldByARead + (qint64(1) << 20);
    PictureReadRoom room(roomBytes, qint64(1) << 20);
    FourReadsAtOnce reads(room, bytes);
    const LargeBlocksMapped mapped;
    int read = 0;
    const qint64 rise = PeakMemory::riseDuring([&] {
        read = reads.run([&](int stopped) {
            EXPECT_EQ(stopped, 2);
            EXPECT_EQ(room.waiting(), 2);
            auto tile = std::async(std::launch::async, [&] { return PictureRegion::read(baseline, QRect(0, 0, 2048, 2048), QSize(64, 64)); });
            ASSERT_EQ(tile.wait_for(std::chrono::minutes(1)), std::future_status::ready);
            EXPECT_EQ(tile.get().size(), QSize(64, 64));
        });
    });
    EXPECT_EQ(read, 4);
    if (PeakMemory::meaningful) {
        EXPECT_LT(rise, roomBytes + (qint64(16) << 20)) << "the reads held " << (rise >> 20) << " MB";
    }
}

// The quit waits for the worker threads: from the quit on, a read waiting for room ends at once,
// refused, and does not wait for the reads before it (which end at their next scan). In a process
// of its own, which the quit leaves reading no picture.
TEST(PictureReadRoomDeathTest, fromTheQuitOn_aReadWaitingForRoomEndsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray bytes = coded(true);
    EXPECT_EXIT(
        {
            PictureReadRoom room(2 * heldByARead + (qint64(1) << 20), qint64(1) << 20);
            FourReadsAtOnce reads(room, bytes);
            bool waitingEnded = false;
            const int read = reads.run([&](int stopped) {
                if (stopped != 2)
                    return;
                QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (room.waiting() > 0 && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                waitingEnded = room.waiting() == 0;
            });
            std::_Exit(waitingEnded && read == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
