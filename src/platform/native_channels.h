#pragma once

#include <QString>

#include <memory>

class MessageChannel;
class MethodChannel;

// Where the platform objects find the channels to the program's native side. Each system has its
// implementation (chosen once, in native_channels.cpp); tests give their own.
class NativeChannels {
public:
    virtual ~NativeChannels() = default;

    // The method channel of that name; the same object on every call.
    virtual std::shared_ptr<MethodChannel> methodChannel(const QString &name) = 0;
    // The message channel of that name; null when this system has no native side for it.
    virtual std::shared_ptr<MessageChannel> messageChannel(const QString &name) = 0;

    // This system's channels, one set per process.
    static std::shared_ptr<NativeChannels> platformDefault();
};
