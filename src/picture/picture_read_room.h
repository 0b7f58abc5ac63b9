#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Bounds what the reads of pictures under way hold together: a read that holds more than a tile
// takes its share of the room before it decodes anything and waits, in the order the reads came,
// while the room lacks it. A whole read of an 8192 px progressive JPEG holds its result and its
// coefficients, 450 to 800 MB, and the engine's checks of the results that arrive together run one
// per core: without a bound four of them held 1.4 GB at once (4:2:0; CMYK 2.7 GB), eight twice
// that. A read that holds no more than a tile never waits, so a window's tiles are drawn while
// large pictures wait. Once the program quits, a read waiting for room ends refused (the quit
// waits for the worker threads). Reads wait on the thread they run on: call it on a worker thread.
class PictureReadRoom {
public:
    // What the tiles of a window's picture loader hold at most: a picture decoded whole within
    // 32 MB of RGBA, with the coefficients of a JPEG of many scans (up to twice that).
    static constexpr qint64 tileBytes = qint64(96) << 20;
    // The program's room: two whole reads of the largest picture the program decodes, its RGBA
    // and its coefficients.
    static qint64 programBytes();

    // A room of `bytes`, in which a read that holds up to `freeBytes` never waits.
    PictureReadRoom(qint64 bytes, qint64 freeBytes);
    PictureReadRoom(const PictureReadRoom &) = delete;
    PictureReadRoom &operator=(const PictureReadRoom &) = delete;

    // Follows the program's quit from the first call on, once an application exists: the quit
    // closes the room the program's reads share at that moment, and programQuits() turns true.
    // Every read calls it as it starts.
    static void followTheQuit();
    // Whether the program has begun to quit: the quit waits for the worker threads, so a read
    // under way ends at its next step, refused, as one waiting for room does.
    static bool programQuits();

    // The room the program's reads share: the program's, or the one a test put in its place.
    static PictureReadRoom &shared();
    // Puts `room` in the place of the program's until it is called again with nullptr. The reads
    // under way keep the room they took their share of.
    static void replaceForTests(PictureReadRoom *room);

    // A read's share of the room, given back when it goes.
    class Claim {
    public:
        Claim(Claim &&other) noexcept;
        Claim &operator=(Claim &&) = delete;
        ~Claim();
        // False for a read refused its share: the program quits.
        bool granted() const { return m_granted; }

    private:
        friend class PictureReadRoom;
        Claim(PictureReadRoom *room, qint64 bytes, bool granted);

        PictureReadRoom *m_room = nullptr;
        qint64 m_bytes = 0;
        bool m_granted = false;
    };

    // The share of a read that holds `bytes` (no more than the whole room, which one read may take
    // alone): at once when the room has it and no read waits before it, else once it has.
    Claim claim(qint64 bytes);

    // The reads waiting for their share.
    int waiting() const;
    // From now on every read waiting and every read to come is refused its share.
    void close();

private:
    void giveBack(qint64 bytes);

    const qint64 m_bytes;
    const qint64 m_freeBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_held = 0;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    int m_waiting = 0;
    bool m_closed = false;
};
