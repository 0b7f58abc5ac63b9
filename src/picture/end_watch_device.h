#pragma once

#include <QIODevice>

// Reads another device (random access) from its position on as a device of its own, and notes
// whether its reader asked for more than there was: Qt's BMP reader says nothing of a file cut
// short, so what it asked of the device is what tells one. Unbuffered, so that each read the
// reader makes reaches it as the reader asked it; the device read keeps its own buffer.
class EndWatchDevice : public QIODevice {
public:
    // Opened for reading, at the start of what it reads of `device`, which it leaves where the
    // reader took it.
    explicit EndWatchDevice(QIODevice *device);

    // A read that asked for bytes past the end got fewer.
    bool ranOut() const { return m_ranOut; }

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QIODevice *m_device;
    const qint64 m_start;
    bool m_ranOut = false;
};
