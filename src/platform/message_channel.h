#pragma once

#include <QString>

// A named channel of one-way text messages to the native side; nothing answers them.
class MessageChannel {
public:
    virtual ~MessageChannel() = default;
    virtual void send(const QString &message) = 0;
};
