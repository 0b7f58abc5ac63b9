/*
 * Connects stored hot key records with the relay that watches the keyboard. registerHotkeys()
 * hands over the enabled records; a press comes back through onKeyDown(), is matched by its labels
 * against the manager's current list in handleHotkeyEvent(), and leaves as an event from post(). A
 * second path asks whether combinations are taken: takenQuestion() builds the question,
 * answerTaken() rebuilds the hot keys and runs takenHere(), and takenIn() checks the reply.
 * Question and answer are linked by position alone, so an entry must never be dropped on the way.
 */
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
#include "platform/global_hotkey_service.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"
#include "platform/startup_trace.h"

#include <stdexcept>

namespace {

// The flag lives in the function and is handed out by reference, so callers both read and assign
// the same one.
bool &windowRegistered()
{
    static bool registered = false;
    return registered;
}

void post(const HotkeyItemEntity &record, const HotKey &hotKey)
{
    // The action comes from the record's name, not its id; a name that getValue() does not know is
    // posted as text2pic.
    const HotKeyEnum action = HotKeyEnumExtension::getValue(record.name);
    sendEvent(OnHotkeyEvent{action});
    StartupTrace::record("hotkey", Json{{"action", HotKeyEnumExtension::toString(action).toStdString()},
                                        {"name", record.name.toStdString()},
                                        {"hotKey", hotKey.toString().toStdString()}});
}

void onKeyDown(const HotKey &hotKey)
{
    HotKeyTools::handleHotkeyEvent(hotKey);
    // The setting is read only when the store is open and counts as false otherwise. It serves the
    // log line; the press has been handled by then.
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
    // Set after the set has been read but before the awaits below, so an unforced call arriving
    // while records are still being registered returns at once. A record that fails later does not
    // clear it.
    windowRegistered() = true;
    // A copy: a reload while the records are registered replaces the manager's list.
    const QList<HotkeyItemEntity> records = manager.hotkeyList.list;
    for (const HotkeyItemEntity &record : records) {
        if (!record.enable)
            continue;
        std::optional<HotKey> hotKey;
        // Conversion and registration have separate handlers: a name that cannot be parsed skips
        // the record before the relay is asked, while a failed registration is logged and the loop
        // goes on to the next record.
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
    // Cleared before the relay is awaited, so registered() already answers false while the hot
    // keys are being removed.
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
    // Stays without a value for a record with no modifiers. Empty names inside a list are passed
    // over rather than parsed, so they do not make the whole record invalid.
    std::optional<QList<KeyModifier>> modifiers;
    if (!item.modifiers.isEmpty()) {
        modifiers.emplace();
        for (const QString &name : item.modifiers) {
            if (!name.isEmpty())
                modifiers->append(KeyModifierParser::parse(name));
        }
    }
    // The record's id becomes the hot key's identifier, but handleHotkeyEvent() does not use it to
    // find the record again.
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
    // A press without modifiers may only match records that have none; otherwise a plain Z would
    // also trigger a record for Ctrl+Z. There is no early exit, so several records with the same
    // key each post their action.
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
        // The label lists are compared in order: a record holding Ctrl, Alt is not matched by a
        // hot key listing Alt, Ctrl. The order recorded in the settings therefore has to survive
        // storing and registering.
        if (!record.modifiers.isEmpty() && record.keycodeLabel == key && record.modifiersLabel == labels) {
            post(record, hotKey);
            LogX::d(QStringLiteral("-->触发快捷键功能：") + record.name);
            return;
        }
    }
}

// Takes the list by value, so the coroutine owns what it iterates over across its awaits. The
// result has one flag per hot key, in the same order.
QCoro::Task<QList<bool>> HotKeyTools::takenHere(QList<HotKey> hotKeys)
{
    QList<bool> taken;
    for (const HotKey &hotKey : std::as_const(hotKeys)) {
        bool held = false;
        if (hotKey.keyCode) {
            // An in-app combination that another program grabs system-wide never reaches the
            // window either: the system hands the keys to the grab. It is asked about as the
            // system-wide combination it would be, and nothing is kept.
            HotKey asked = hotKey;
            asked.scope = HotKeyScope::system;
            // A probe that throws leaves the flag false, so one failure neither ends the loop nor
            // shifts the later answers.
            try {
                auto probing = ChordRelay::instance().probe(asked);
                held = co_await probing == HotKeyHold::taken;
            } catch (...) {
                LogX::w(QStringLiteral("全局快捷键无法检查：") + hotKey.toString() + QStringLiteral(" | ")
                        + ErrorGuard::describeCurrentException());
            }
        }
        taken << held;
    }
    co_return taken;
}

Json HotKeyTools::takenQuestion(const QList<HotKey> &hotKeys)
{
    Json list = Json::array();
    for (const HotKey &hotKey : hotKeys)
        list.push_back(hotKey.toJson());
    return Json{{"hotKeys", list}};
}

QCoro::Task<Json> HotKeyTools::answerTaken(Json question)
{
    // A question that is no object, or has no list, ends up as an empty answer instead of an
    // error.
    const Json list = question.is_object() ? question.value("hotKeys", Json()) : Json();
    QList<HotKey> hotKeys;
    if (list.is_array()) {
        for (const Json &item : list) {
            // Starts as a hot key without a key, which takenHere() reports as free. It is replaced
            // only once the whole item has been parsed, so a failure halfway leaves this
            // placeholder in its position: with the second of three items unreadable, the answer
            // still has three flags and the second is false.
            HotKey hotKey(std::nullopt, std::nullopt, QStringLiteral("asked"), HotKeyScope::inapp);
            // A combination that cannot be read is answered as free.
            try {
                const Json key = item.value("keyCode", Json());
                const Json modifiers = item.value("modifiers", Json::array());
                const Json identifier = item.value("identifier", Json());
                const std::string scope = item.value("scope", "");
                // A missing or unknown scope, or a key that is not a string, keeps the placeholder
                // without a log line; a modifier that is not a string throws and is logged.
                if ((scope == "system" || scope == "inapp") && key.is_string() && modifiers.is_array()) {
                    QList<KeyModifier> held;
                    for (const Json &modifier : modifiers)
                        held << KeyModifierParser::parse(QString::fromStdString(modifier.get<std::string>()));
                    hotKey = HotKey(KeyCodeParser::parse(QString::fromStdString(key.get<std::string>())), held,
                                    identifier.is_string() ? QString::fromStdString(identifier.get<std::string>()) : QString(),
                                    scope == "system" ? HotKeyScope::system : HotKeyScope::inapp);
                }
            } catch (const std::exception &error) {
                LogX::w(QStringLiteral("全局快捷键无法读取：") + QString::fromUtf8(error.what()));
            }
            hotKeys << hotKey;
        }
    }
    auto probing = takenHere(hotKeys);
    const QList<bool> taken = co_await probing;
    Json flags = Json::array();
    for (const bool flag : taken)
        flags.push_back(flag);
    co_return Json{{"taken", flags}};
}

std::optional<QList<bool>> HotKeyTools::takenIn(const Json &answer, qsizetype count)
{
    const Json flags = answer.is_object() ? answer.value("taken", Json()) : Json();
    // Flags are matched to hot keys by position, so a wrong count makes the whole answer useless:
    // for a count of 2, [true] gives none, and so does [true, 1] because of the check below.
    if (!flags.is_array() || qsizetype(flags.size()) != count)
        return std::nullopt;
    QList<bool> taken;
    for (const Json &flag : flags) {
        if (!flag.is_boolean())
            return std::nullopt;
        taken << flag.get<bool>();
    }
    return taken;
}

void HotKeyTools::resetForTests()
{
    // All three hold state for the whole process. Were the flag left set, the next unforced
    // registerHotkeys() would return without registering anything.
    windowRegistered() = false;
    ChordRelay::resetForTests();
    HotkeySettingManager::resetForTests();
}
