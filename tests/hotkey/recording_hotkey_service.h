#pragma once

#include "platform/global_hotkey_service.h"

#include <QHash>
#include <QStringList>

// The system's hot key service as a test plays it: records what the window registers and probes,
// answers both as told per identifier (held by default), and presses a held hot key on request.
class RecordingHotkeyService : public GlobalHotkeyService {
public:
    RecordingHotkeyService() { setInstance(this); }
    ~RecordingHotkeyService() override { setInstance(nullptr); }

    QCoro::Task<HotKeyHold> registerHotKey(SystemHotKey hotKey) override
    {
        registered << hotKey.identifier;
        hotKeys << hotKey;
        co_return answers.value(hotKey.identifier, HotKeyHold::held);
    }
    QCoro::Task<HotKeyHold> probe(SystemHotKey hotKey) override
    {
        probed << hotKey;
        co_return answers.value(hotKey.identifier, HotKeyHold::held);
    }
    QCoro::Task<> unregisterAll() override
    {
        ++unregistrations;
        registered.clear();
        co_return;
    }
    void setListener(Listener listener) override { m_listener = std::move(listener); }

    void press(const QString &identifier)
    {
        if (m_listener) {
            m_listener(identifier, true);
            m_listener(identifier, false);
        }
    }

    QStringList registered;
    QList<SystemHotKey> hotKeys;
    QList<SystemHotKey> probed;
    int unregistrations = 0;
    QHash<QString, HotKeyHold> answers;

private:
    Listener m_listener;
};
