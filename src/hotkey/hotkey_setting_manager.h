#pragma once

#include "core/data_operation.h"
#include "hotkey/hotkey_list_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The window's copy of the user's hot keys, "hotkey_cfg2.json" in the user data folder. Every
// window reads the file; the hot key settings window writes it.
//
// The file is written here only to repair it: a missing or empty set, or a set of an earlier
// version (one with the action "AI艺术字"), becomes the built-in set, under the file's lock, so a
// window starting while the settings window saves never writes an old set back. A file that cannot
// be read, or records with values of the wrong type, are left as they are for the user's next save:
// the readable records are used, the built-in set when none is.
class HotkeySettingManager : public IDataOperation {
public:
    static constexpr const char *fileName = "hotkey_cfg2.json";

    static HotkeySettingManager &instance();
    static void resetForTests();

    explicit HotkeySettingManager(const QString &filePath);

    // Reads the file again and repairs it (see above); never fails.
    QCoro::Task<> initConfig();
    // Replaces the record of the same id in place, else puts the item first; then saves.
    QCoro::Task<bool> add(HotkeyItemEntity item);

    // Whether the prompt generator's record is on; false without one.
    bool getHotKeyisEnable() const;
    // "按Ctrl+Alt+Z可快捷打开" for the prompt generator's record; empty when it is off or missing.
    QString getHotkeyLabel() const;

    HotkeyListEntity hotkeyList;

protected:
    void init() override;
    void damaged() override;
    bool keepsDamagedFile() const override { return true; }
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    const HotkeyItemEntity *promptGenerator() const;

    // What the last read found: the file unreadable, and how many records were left out.
    bool m_unreadable = false;
    int m_skipped = 0;
};
