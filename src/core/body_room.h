#pragma once

#include <QObject>

// The memory one answer's body may take while it arrives. Whoever reads the answer keeps no more
// of its body than the room granted: where it needs more it asks, and reads nothing further until
// the room grows, the peer held back by the connection meanwhile. Whoever owns the room grants
// more at its own pace, and sees the answer move.
class BodyRoom : public QObject {
    Q_OBJECT
public:
    explicit BodyRoom(qint64 granted);

    qint64 granted() const { return m_granted; }
    // The most the reader asked for so far.
    qint64 asked() const { return m_asked; }

    // The owner's: the body may take `bytes` in all (a room never shrinks).
    void grant(qint64 bytes);
    // The reader's: the body would take `bytes` in all (its declared length, or more than it was
    // granted).
    void ask(qint64 bytes);
    // The reader's: `bytes` of the answer arrived (its head and framing count too).
    void arrived(qint64 bytes);
    // The owner's: the answer is no longer wanted; its reader lets it go as cancelled.
    void withdraw();
    bool withdrawn() const { return m_withdrawn; }

signals:
    void grown();
    void withdrawing();
    void askedFor(qint64 bytes);
    void moved(qint64 bytes);

private:
    qint64 m_granted = 0;
    qint64 m_asked = 0;
    bool m_withdrawn = false;
};
