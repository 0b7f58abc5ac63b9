#pragma once

#include "hotkeywin/hotkey_setting_events.h"
#include "hotkeywin/hotkey_setting_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class HotkeySettingManager;

// The logic of the hot key settings window (window 70). It edits a copy of the user's set: rows
// switched on and off, combinations recorded (refused while another row holds them), the built-in
// set restored. Nothing reaches the file before Save, which writes the set, tells the main window
// ("hotkey_update") and closes the window. While a row is edited the window's own hot keys are
// unregistered, so the combination being typed does not act. A combination that another program
// holds system-wide (which an in-app row then never gets either) is marked on its row, as the
// window opens and as it is recorded.
class HotkeySettingBloc : public BaseWindowBloc<HotkeySettingState> {
public:
    static constexpr const char16_t *conflictText = u"保存失败，快捷键重复";
    static constexpr const char16_t *missingKeyText = u"请设置快捷键后保存";
    static constexpr const char16_t *savedText = u"保存成功";
    static constexpr const char16_t *saveFailedText = u"保存失败，请重试";
    static constexpr const char16_t *takenText = u"已被其他程序占用";

    struct Collaborators {
        // The window's copy of the user's set; the window reads and writes the file through it.
        HotkeySettingManager *store = nullptr;
        // Confirms a close asked for by the close-dialog hot key.
        std::shared_ptr<IMainWindowLink> mainWindow;
        // A usage event for the main window's log; completes once it is handed over.
        std::function<QCoro::Task<>(const QString &event, const QString &value)> sendAliLog;
        // Calls a method of the main window without waiting.
        std::function<void(const QString &method)> tellMainWindow;
        // Which of the hot keys another program holds system-wide (a flag for each), in-app ones
        // included; none checks nothing.
        std::function<QCoro::Task<QList<bool>>(QList<HotKey>)> takenElsewhere;
        // The window's own hot keys.
        std::function<QCoro::Task<>()> unregisterHotkeys;
        std::function<QCoro::Task<>(bool force)> registerHotkeys;
        std::function<void(const QString &text)> centerToast;
        // Ask before the defaults replace the copy, and before closing with unsaved changes.
        std::function<void(std::function<void()> onConfirm)> confirmRestore;
        std::function<void(std::function<void()> onConfirm)> confirmClose;
        // Reloads the window's texts on "change_lang"; none keeps the language.
        LanguageReloader reloadLang;
        bool dragResize = false;
        std::shared_ptr<HotkeyListController> listController;
    };

    HotkeySettingBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, Collaborators collaborators);
    ~HotkeySettingBloc() override;

    void refresh() override;

    // The rows that hold `record`'s combination besides row `index`, by name and label, followed by
    // `index`; empty when none does. Switched-off rows count.
    static QList<int> checkRepeat(const HotkeyListEntity &set, const HotkeyItemEntity &record, int index);

private:
    void init();
    QCoro::Task<> click(int index);
    void set(const SetHotkeyEvent &event);
    void switchRow(int index);
    QCoro::Task<> save();
    void cancel();
    void restore();
    QCoro::Task<> restoreConfirmed();
    void closeWindow();
    void setEditing(bool editing);
    void reloadList();
    // Asks which of `rows` hold a combination another program holds system-wide, and marks them.
    void checkTaken(QList<int> rows);
    QCoro::Task<> markTaken(QList<int> rows);

    Collaborators m_c;
    int m_windowId = 0;
};
