#include "hotkey_window_fixture.h"

#include "core/base_window_bloc.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/recording_transport.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_recorder.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkeywin/hot_key_recorder_view.h"
#include "hotkeywin/hotkey_list_view.h"
#include "hotkeywin/hotkey_row_view.h"
#include "hotkeywin/hotkey_setting_page.h"
#include "support/language_switch.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/image_checkbox.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The window's screen as the window table builds it, in a shown window, over the test's set.
class HotkeyViewTest : public HotkeyWindowTest {
protected:
    void SetUp() override
    {
        HotkeyWindowTest::SetUp();
        clock.install();
        ValidHit::resetForTests();
        texts = TestSupport::freshTexts();
        auto endpoint = FleetEndpoint::create(windowId);
        endpoint->setTransport(host);
        WindowFleet::setEndpoint(endpoint);
        writeSet(HotkeyConfiguration::getDefault());
    }
    void TearDown() override
    {
        window.reset();
        TestSupport::settle();
        WindowFleet::setEndpoint(nullptr);
        ValidHit::resetForTests();
        HotkeyWindowTest::TearDown();
    }

    // With `tips`, the window asks its questions through them, as the program's window does.
    void open(std::shared_ptr<TipDialogWidgets> tips = nullptr)
    {
        HotkeySettingView::Hooks hooks;
        hooks.toast = [this](const QString &text) { toasts << text; };
        hooks.registerHotkeys = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("view:register");
            co_return;
        };
        hooks.unregisterHotkeys = [this]() -> QCoro::Task<> {
            steps << QStringLiteral("view:unregister");
            co_return;
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        HotkeySettingBloc::Collaborators with = collaborators();
        with.reloadLang = ToolWindowRules::reloaderOf(texts);
        if (tips) {
            with.confirmRestore = [tips](std::function<void()> onConfirm) { tips->showRestoreHotKeyDialog(std::move(onConfirm)); };
            with.confirmClose = [tips](std::function<void()> onConfirm) { tips->showCloseHotKeyDialog(std::move(onConfirm)); };
        }
        page = new HotkeySettingPage(controller, RouteSettings{QStringLiteral("HOTKEY"), nullptr}, std::move(with), texts,
                                     std::move(hooks));
        layout->addWidget(page);
        window->resize(655, 590);
        window->show();
        window->activateWindow();
        settle();
    }

    const HotkeySettingState &shown() const { return page->bloc().state(); }
    HotkeyRowView *row(int index) const { return page->view()->list()->rows().value(index); }
    void hover(int index)
    {
        page->bloc().add(HoverHotkeyItemEvent{index});
        settle();
    }
    void tap(QWidget *widget)
    {
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // A key pressed on the window's keyboard: it reaches whichever control has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        settle();
    }
    QStringList hostCalls() const
    {
        QStringList methods;
        for (const RecordingTransport::Call &call : host->calls)
            methods << call.method;
        return methods;
    }

    VirtualTimerService clock;
    std::shared_ptr<RecordingTransport> host = std::make_shared<RecordingTransport>();
    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>(windowId);
    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    HotkeySettingPage *page = nullptr;
    QStringList toasts;
};

const QString refused = QString::fromUtf16(HotKeyRecorder::refusedText);

} // namespace

TEST_F(HotkeyViewTest, theScreenTellsTheMainWindow_andHoldsTheWindowsHotKeysWhileItLives)
{
    open();
    EXPECT_TRUE(hostCalls().contains(QStringLiteral("disable_main_control")));
    EXPECT_TRUE(steps.contains(QStringLiteral("view:register")));
    EXPECT_EQ(page->view()->list()->rows().size(), 14);
    window.reset();
    TestSupport::settle();
    EXPECT_TRUE(steps.contains(QStringLiteral("view:unregister")));
    EXPECT_FALSE(SP::get<bool>(QString::fromLatin1(SpKeys::isHotkeyEdit), true));
}

TEST_F(HotkeyViewTest, saveIsOfferedOnlyAfterAChange_beforeItAnswersThatNothingChanged)
{
    open();
    EXPECT_FALSE(page->view()->saveActive());
    tap(page->view()->saveButton());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("当前未修改快捷键")});
    EXPECT_FALSE(steps.contains(QStringLiteral("toast:保存成功")));

    tap(row(text2picRow)->switchBox());
    EXPECT_FALSE(shown().hotkeyData.list[text2picRow].enable);
    EXPECT_TRUE(page->view()->saveActive());
    tap(page->view()->saveButton());
    EXPECT_TRUE(steps.contains(QStringLiteral("toast:保存成功")));
    EXPECT_FALSE(storedSet().list[text2picRow].enable);
    EXPECT_EQ(controller->closed, 1);
}

// The edited row takes the keyboard: Tab and Enter are presses for the recorder (refused alone),
// not a move of the focus or an action of the window; an accepted combination shows at once, and
// a held one marks both rows.
TEST_F(HotkeyViewTest, theEditedRowRecordsTheWindowsKeyboard)
{
    open();
    tap(row(similarRow)->keyBox());
    EXPECT_TRUE(steps.contains(QStringLiteral("unregister")));
    HotKeyRecorderView *recorder = row(similarRow)->recorderView();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(window->focusWidget(), recorder);
    EXPECT_EQ(row(similarRow)->keyText(), QStringLiteral("Ctrl+W"));

    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    EXPECT_EQ(toasts, (QStringList{refused, refused}));
    EXPECT_EQ(window->focusWidget(), recorder);
    EXPECT_FALSE(shown().changed);

    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(row(similarRow)->keyText(), QStringLiteral("Ctrl+Shift+W"));
    EXPECT_EQ(shown().hotkeyData.list[similarRow].modifiers, (QStringList{QStringLiteral("control"), QStringLiteral("shift")}));
    EXPECT_TRUE(page->view()->saveActive());

    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(shown().conflictIndexes, (QList<int>{text2picRow, similarRow}));
    EXPECT_TRUE(row(text2picRow)->inConflict());
    EXPECT_TRUE(row(similarRow)->inConflict());
    EXPECT_FALSE(row(closeRow)->inConflict());
    // The row shows what was pressed, the copy keeps what it had, and Save is not offered.
    EXPECT_EQ(row(similarRow)->keyText(), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(shown().hotkeyData.list[similarRow].keycode, QStringLiteral("keyW"));
    EXPECT_FALSE(page->view()->saveActive());
    // Through the list's reloads the row kept its recorder and the keyboard.
    EXPECT_EQ(row(similarRow)->recorderView(), recorder);
    EXPECT_EQ(window->focusWidget(), recorder);

    // A click on the row ends the editing: the row shows its combination again.
    tap(row(similarRow)->keyBox());
    EXPECT_EQ(row(similarRow)->recorderView(), nullptr);
    EXPECT_EQ(row(similarRow)->keyText(), QStringLiteral("Ctrl+Shift+W"));
    EXPECT_FALSE(row(text2picRow)->inConflict());
}

TEST_F(HotkeyViewTest, hintsOfTheRowUnderThePointer)
{
    open();
    const QString click = QStringLiteral("点击设置快捷键");
    hover(0);
    EXPECT_EQ(row(0)->keyText(), click);
    EXPECT_EQ(row(0)->hintText(), QString());
    hover(text2picRow);
    EXPECT_EQ(row(0)->hintText(), QString());
    EXPECT_EQ(row(text2picRow)->hintText(), click);

    tap(row(similarRow)->keyBox());
    hover(similarRow);
    EXPECT_EQ(row(similarRow)->hintText(), QStringLiteral("请按下键盘进行设置"));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(row(similarRow)->hintText(), QStringLiteral("该快捷键已存在"));
}

// Recorded on a row that had no key and was off: the row shows the combination switched on, and
// the hint that asked for keys is gone.
TEST_F(HotkeyViewTest, aRecordedRow_isSwitchedOn_andNoLongerAsksForKeys)
{
    open();
    tap(row(generateRow)->keyBox());
    hover(generateRow);
    EXPECT_FALSE(row(generateRow)->switchBox()->shownValue());
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(row(generateRow)->keyText(), QStringLiteral("Ctrl+G"));
    EXPECT_TRUE(row(generateRow)->switchBox()->shownValue());
    EXPECT_EQ(row(generateRow)->hintText(), QString());
}

// A system-wide combination another program holds is said on its row without the pointer over it;
// a free one typed on that row takes the mark away.
TEST_F(HotkeyViewTest, aRowAnotherProgramHolds_saysSoWithoutThePointer_untilAFreeKeyIsTyped)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    set.list[promptRow].inApp = false;
    writeSet(set);
    takenElsewhere = [](QList<HotKey> hotKeys) -> QCoro::Task<QList<bool>> {
        QList<bool> taken;
        for (const HotKey &hotKey : hotKeys)
            taken << (hotKey.keyCode == KeyCode::keyZ);
        co_return taken;
    };
    open();
    EXPECT_TRUE(row(promptRow)->takenElsewhere());
    EXPECT_EQ(row(promptRow)->hintText(), QStringLiteral("已被其他程序占用"));
    EXPECT_FALSE(row(text2picRow)->takenElsewhere());
    EXPECT_EQ(row(text2picRow)->hintText(), QString());

    tap(row(promptRow)->keyBox());
    press(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shown().hotkeyData.list[promptRow].keycode, QStringLiteral("keyP"));
    EXPECT_FALSE(row(promptRow)->takenElsewhere());
    EXPECT_TRUE(shown().takenIndexes.isEmpty());
}

TEST_F(HotkeyViewTest, rowsKeepTheActionsChineseNames_theButtonsFollowTheLanguage)
{
    open();
    EXPECT_EQ(page->view()->saveButton()->accessibleName(), QStringLiteral("保存"));
    TestSupport::runTask(texts->reloadLang(QStringLiteral("en_US")));
    settle();
    EXPECT_EQ(page->view()->saveButton()->accessibleName(), QStringLiteral("Save"));
    EXPECT_EQ(page->view()->cancelButton()->accessibleName(), QStringLiteral("Cancel"));
    QStringList names;
    for (const HotkeyRowView *shownRow : page->view()->list()->rows())
        names << shown().hotkeyData.list[shownRow->index()].name;
    EXPECT_EQ(names.first(), QStringLiteral("显示/最小化Pixvane(全局)"));
    EXPECT_EQ(names[text2picRow], QStringLiteral("文生图"));
}

// A language switch draws the window's texts of the language tables again in the new language (the
// title, the actions' names and the restore link are Chinese in every language), and those of the
// restore question open over it: the window then shows what a window opened in that language shows.
TEST_F(HotkeyViewTest, aLanguageSwitchDrawsEveryTextOfTheWindowInTheNewLanguage)
{
    const int rows = int(HotkeyConfiguration::getDefault().list.size());
    auto uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
    auto tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
    const auto shown = [&](const QString &switchTo) -> std::optional<QList<PaintedTexts>> {
        open(tips);
        // The question of the restore link, open over the window.
        tap(page->view()->restoreLink());
        if (uix->openDialogs().size() != 1) {
            ADD_FAILURE() << "the restore question did not open";
            return std::nullopt;
        }
        const QPointer<DialogOverlay> question = uix->openDialogs().first();
        if (!switchTo.isEmpty()) {
            LanguageSwitch::send(windowId, switchTo);
            settle();
        }
        // The list fills itself a turn after the screen is built.
        const bool listed = TestSupport::waitUntil([&] { return page->view()->list()->rows().size() == rows; });
        EXPECT_TRUE(listed) << "the rows";
        if (!listed)
            return std::nullopt;
        settle();
        QList<PaintedTexts> seen{PaintedTexts(page), PaintedTexts(question)};
        EXPECT_TRUE(seen.first().shows(QString::fromUtf16(HotkeySettingView::restoreText)));
        question->dismiss();
        window.reset();
        TestSupport::settle();
        return seen;
    };
    LanguageSwitch::expectSwitchedAsOpened(
        *texts,
        {{"hot keys", {LangKey::cancel, LangKey::save}},
         {"restore question", {LangKey::tip_wx, LangKey::tip_restore_hotkey_confirm, LangKey::cancel, LangKey::confirm}}},
        shown);
}

TEST_F(HotkeyViewTest, theTitleBarsCloseButton_andCancel_closeAsOneAction)
{
    open();
    QWidget *close = page->view()->toolbar()->findChild<QWidget *>(QStringLiteral("closeIcon"));
    ASSERT_NE(close, nullptr);
    tap(row(text2picRow)->switchBox());
    takeSteps();
    tap(close);
    tap(page->view()->cancelButton());
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("ask:close"), QStringLiteral("ask:close")}));
    EXPECT_EQ(controller->closed, 0);
    confirm();
    EXPECT_EQ(controller->closed, 1);
}
