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
// the readable records are used, the built-in set when none is. A file far longer than any set
// (`maxFileBytes`) is not read: it is moved aside, and the built-in set written in its place.
class HotkeySettingManager : public IDataOperation {
public:
    static constexpr const char *fileName = "hotkey_cfg2.json";
    // The whole set takes about 3 KB, and every window reads the file as it starts.
    static constexpr qint64 maxFileBytes = 64 * 1024;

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
    qint64 maxFileSize() const override { return maxFileBytes; }
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    const HotkeyItemEntity *promptGenerator() const;

    // What the last read found: the file unreadable, and how many records were left out.
    bool m_unreadable = false;
    int m_skipped = 0;
};
