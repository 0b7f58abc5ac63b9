#include "hotkey/hot_key_tools.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "hotkey/chord_relay.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hotkey_setting_manager.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"
#include "platform/startup_trace.h"

#include <stdexcept>

namespace {

bool &windowRegistered()
{
    static bool registered = false;
    return registered;
}

void post(const HotkeyItemEntity &record, const HotKey &hotKey)
{
    const HotKeyEnum action = HotKeyEnumExtension::getValue(record.name);
    sendEvent(OnHotkeyEvent{action});
    StartupTrace::record("hotkey", Json{{"action", HotKeyEnumExtension::toString(action).toStdString()},
                                        {"name", record.name.toStdString()},
                                        {"hotKey", hotKey.toString().toStdString()}});
}

void onKeyDown(const HotKey &hotKey)
{
    HotKeyTools::handleHotkeyEvent(hotKey);
    const bool editing = SP::isOpen() && SP::get<bool>(QString::fromLatin1(SpKeys::isHotkeyEdit), false);
    LogX::d(QStringLiteral("快捷键编辑状态 ") + (editing ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace

QCoro::Task<> HotKeyTools::registerHotkeys(bool force)
{
    if (!force && windowRegistered())
        co_return;
    HotkeySettingManager &manager = HotkeySettingManager::instance();
    auto reading = manager.initConfig();
    co_await reading;
    windowRegistered() = true;
    // A copy: a reload while the records are registered replaces the manager's list.
    const QList<HotkeyItemEntity> records = manager.hotkeyList.list;
    for (const HotkeyItemEntity &record : records) {
        if (!record.enable)
            continue;
        std::optional<HotKey> hotKey;
        try {
            hotKey = convertHotkeyConfig(record);
        } catch (const std::invalid_argument &error) {
            LogX::w(QStringLiteral("快捷键无法注册，已跳过：") + record.name + QStringLiteral(" | ")
                    + QString::fromUtf8(error.what()));
            continue;
        }
        try {
            // Awaited from a named local: GCC 12 destroys the temporaries of an awaited expression twice.
            auto registering = ChordRelay::instance().registerHotKey(*hotKey, onKeyDown);
            co_await registering;
        } catch (...) {
            LogX::e(QStringLiteral("快捷键注册失败：") + record.name + QStringLiteral(" | ")
                    + ErrorGuard::describeCurrentException());
        }
    }
}

QCoro::Task<> HotKeyTools::unregisterAll()
{
    windowRegistered() = false;
    auto unregistering = ChordRelay::instance().unregisterAll();
    co_await unregistering;
}

bool HotKeyTools::registered()
{
    return windowRegistered();
}

HotKey HotKeyTools::convertHotkeyConfig(const HotkeyItemEntity &item)
{
    std::optional<KeyCode> key;
    if (!item.keycode.isEmpty())
        key = KeyCodeParser::parse(item.keycode);
    std::optional<QList<KeyModifier>> modifiers;
    if (!item.modifiers.isEmpty()) {
        modifiers.emplace();
        for (const QString &name : item.modifiers) {
            if (!name.isEmpty())
                modifiers->append(KeyModifierParser::parse(name));
        }
    }
    return HotKey(key, modifiers, item.id, item.inApp ? HotKeyScope::inapp : HotKeyScope::system);
}

void HotKeyTools::handleHotkeyEvent(const HotKey &hotKey)
{
    if (!hotKey.keyCode)
        return;
    const QString key = KeyCodeParser::keyLabel(*hotKey.keyCode);
    // Labels, not ids: the set may have been reloaded since the hot key was registered.
    const QList<HotkeyItemEntity> records = HotkeySettingManager::instance().hotkeyList.list;
    const QList<KeyModifier> modifiers = hotKey.modifierList();
    if (modifiers.isEmpty()) {
        for (const HotkeyItemEntity &record : records) {
            if (record.modifiers.isEmpty() && record.keycodeLabel == key) {
                post(record, hotKey);
                LogX::d(QStringLiteral("hotKey.modifiers null -->触发快捷键功能： ") + record.name);
            }
        }
        return;
    }
    QStringList labels;
    for (const KeyModifier modifier : modifiers)
        labels << KeyModifierParser::keyLabel(modifier);
    for (const HotkeyItemEntity &record : records) {
        if (!record.modifiers.isEmpty() && record.keycodeLabel == key && record.modifiersLabel == labels) {
            post(record, hotKey);
            LogX::d(QStringLiteral("-->触发快捷键功能：") + record.name);
            return;
        }
    }
}

void HotKeyTools::resetForTests()
{
    windowRegistered() = false;
    ChordRelay::resetForTests();
    HotkeySettingManager::resetForTests();
}
