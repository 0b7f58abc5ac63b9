// Not a test: the hot key settings window in one of its states, for looking at it on a display.
//   hotkey_preview [zh_CN|en_US] [idle|hover|changed|editing|conflict|restore|taken|recorded]
// taken: the focus row system-wide on Ctrl+Alt+K, which another program holds; recorded: Ctrl+G
// recorded on the switched-off row of "立即生成", the pointer over it.
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "fleet/enum_window.h"
#include "hotkey/hot_key_recorder.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_setting_manager.h"
#include "hotkeywin/hotkey_list_view.h"
#include "hotkeywin/hotkey_setting_page.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application and SP start, so that what they look up during set-up already
    // points into the temporary folder, which is deleted when main ends.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    // A missing argument falls back to its default, and an unknown scene matches no branch below,
    // so it shows the same as idle.
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("idle"));
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    const QString folder = home.path() + QStringLiteral("/Usr");
    QDir().mkpath(folder);
    auto store = std::make_shared<HotkeySettingManager>(folder + QStringLiteral("/hotkey_cfg2.json"));
    store->hotkeyList = HotkeyConfiguration::getDefault();
    if (scene == QLatin1String("taken")) {
        // A reference into the list, so the assignment replaces item 0 in place. Its name is
        // passed on before the old item is overwritten.
        HotkeyItemEntity &focus = store->hotkeyList.list[0];
        focus = HotkeyItemEntity::newHotkey({QStringLiteral("control"), QStringLiteral("alt")}, focus.name, true, false,
                                            QStringLiteral("keyK"));
    }
    // Puts the set into the file as well, so file and memory agree before the page is built.
    store->saveToFile();
    // Captured by reference in the coroutine and in UIX, which works because main's frame lives
    // until exec returns.
    QWidget *shown = nullptr;

    // The rest is captured by copy. The coroutine goes on from the event loop that exec starts
    // below, whenever one of its awaits completes.
    ErrorGuard::spawn("hotkey preview", [=, &shown]() -> QCoro::Task<> {
        const QSizeF panel(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
        // The order matters: the adapter must be set up before calScaledWindowSize is asked for
        // the window size, and the texts loaded before the widgets that show them are made.
        co_await ScreenAdapter2::initialize(panel);
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        // A function instead of a pointer, since the page comes later: it returns null until
        // `shown` is set.
        auto uix = std::make_shared<UIX>([&shown] { return shown; }, texts);
        auto tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);

        HotkeySettingBloc::Collaborators with;
        // A raw pointer; the shared pointer in main keeps the store alive while the event loop
        // runs.
        with.store = store.get();
        with.centerToast = [uix](const QString &text) { uix->showCenterToast(text); };
        with.confirmRestore = [tips](std::function<void()> onConfirm) { tips->showRestoreHotKeyDialog(std::move(onConfirm)); };
        with.confirmClose = [tips](std::function<void()> onConfirm) { tips->showCloseHotKeyDialog(std::move(onConfirm)); };
        // Answers without asking the system: each combination on K counts as taken, whatever its
        // modifiers, so the "taken" scene's Ctrl+Alt+K is reported as held elsewhere. There is one
        // answer per hot key, in the same order.
        with.takenElsewhere = [](QList<HotKey> hotKeys) -> QCoro::Task<QList<bool>> {
            QList<bool> taken;
            for (const HotKey &hotKey : hotKeys)
                taken << (hotKey.keyCode == KeyCode::keyK);
            co_return taken;
        };
        HotkeySettingView::Hooks hooks;
        hooks.toast = [uix](const QString &text) { uix->showToast(text); };
        auto *page = new HotkeySettingPage(nullptr, {QStringLiteral("HOTKEY"), nullptr}, std::move(with), texts,
                                           std::move(hooks));
        shown = page;
        page->resize((co_await ScreenAdapter2::calScaledWindowSize(EnumWindow::HOTKEY.designSize(), true)).toSize());
        page->show();

        // The page is the timer's context, so the call is dropped if the page is gone by then.
        QTimer::singleShot(500, page, [page, scene] {
            HotkeySettingBloc &bloc = page->bloc();
            // A combination pressed on the edited row, a moment after its editing began.
            auto pressSoon = [page](KeyCode key, QList<KeyModifier> held) {
                // The delay lets the click's editing begin first; if there is no recorder even
                // then, the press is left out.
                QTimer::singleShot(300, page, [page, key, held] {
                    KeyboardEvent press;
                    press.down = true;
                    press.key = key;
                    press.pressed = held;
                    if (const auto recorder = page->view()->list()->recorder())
                        recorder->handle(press);
                });
            };
            // Row 4 of the default set is "生成相似图", right below "文生图", which has Ctrl+Q; that makes
            // the conflict.
            const int similar = 4;
            if (scene == QLatin1String("hover")) {
                bloc.add(HoverHotkeyItemEvent{3});
            } else if (scene == QLatin1String("changed")) {
                // Row 7, "无损放大", is on by default, so the switch changes it from the stored set.
                bloc.add(SwitchHotkeyEvent{7});
                bloc.add(HoverHotkeyItemEvent{7});
            } else if (scene == QLatin1String("editing") || scene == QLatin1String("conflict")) {
                bloc.add(ClickHotkeyItemEvent{similar});
                bloc.add(HoverHotkeyItemEvent{similar});
                // Ctrl+Q, which the row above holds.
                if (scene == QLatin1String("conflict"))
                    pressSoon(KeyCode::keyQ, {KeyModifier::control});
            } else if (scene == QLatin1String("recorded")) {
                // Row 11 is "立即生成", off and without a key in the default set.
                const int generate = 11;
                bloc.add(ClickHotkeyItemEvent{generate});
                bloc.add(HoverHotkeyItemEvent{generate});
                pressSoon(KeyCode::keyG, {KeyModifier::control});
            } else if (scene == QLatin1String("restore")) {
                bloc.add(RestoreHotkeyEvent{});
            }
        });
    });
    return app.exec();
}
