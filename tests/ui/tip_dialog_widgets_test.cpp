/*
 * Checks the ready-made confirmations and notices: their texts, what each button, icon or mask tap
 * does, how they survive a language switch, and how their box and title tip are drawn. The fixture
 * builds a window, a UIX that shows overlays in it and the TipDialogWidgets under test, all on a
 * virtual clock, with opened links collected in a list. Most dialog tests call a show method, cast
 * the overlay's view to its frame and tap it. Questions that answer are awaited in small
 * coroutines, which finish once a tap has closed the dialog. The pixel and tip tests build their
 * widgets directly, without the fixture.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "support/painted_texts.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/tip_title.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using TestSupport::drainEvents;
using TestSupport::settle;
using UiTestSupport::near;
using UiTestSupport::render;
using UiTestSupport::ScaleScope;

namespace {

// Stands in for the language tables: the key's own name comes back marked, as in "T:confirm", so a
// check shows which key was used and a literal text cannot pass for one.
QString textOf(LangKey key)
{
    return QStringLiteral("T:") + langKeyName(key);
}

// The suites below are aliases of this one class, so each of their tests starts with its own
// clock, window and dialogs.
struct DialogFixture : testing::Test {
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<UIX> uix;
    std::unique_ptr<TipDialogWidgets> dialogs;
    QList<QUrl> opened;
    TipDialogWidgets::HelpLinks links{QUrl(QStringLiteral("https://help.test/doc#ai")),
                                      QUrl(QStringLiteral("https://help.test/doc#cn"))};

    void SetUp() override
    {
        clock.install();
        // The tap guard is shared by the whole process, so it is reset here and again in TearDown;
        // otherwise the last tap of one test could block the first tap of the next.
        ValidHit::resetForTests();
        window->resize(900, 900);
        window->show();
        uix = std::make_shared<UIX>([this] { return window.get(); }, nullptr);
        // Links land in `opened` rather than in a browser, so tests can check the address and the
        // number of openings.
        dialogs = std::make_unique<TipDialogWidgets>(uix, DialogTexts{&textOf, {}},
                                                     [this](const QUrl &url) { opened.append(url); }, links);
    }
    void TearDown() override
    {
        // Users go before what they use: the dialogs share the UIX, and the UIX asks this fixture
        // for its window. settle() comes last, while the clock still exists.
        dialogs.reset();
        uix.reset();
        window.reset();
        settle();
        ValidHit::resetForTests();
    }

    // A press on `widget`, after the tap guard of the previous one has passed.
    void tap(QWidget *widget)
    {
        clock.advance(ValidHit::guardMs + 1);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // The point lies in the overlay's corner, clear of a box shown in the middle. Unlike tap(),
    // this does not move the clock past the guard first.
    void tapMask(DialogOverlay *overlay)
    {
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        settle();
    }
    // A closed overlay may still exist for a while, and a deleted one turns the QPointer null;
    // both count as not open.
    bool open(const QPointer<DialogOverlay> &overlay) const { return overlay && !overlay->isClosed(); }
};

// `show` hides which method opens the dialog, so one loop can drive them all; `name` only labels
// failures.
struct TwoButtonCase {
    const char *name;
    std::function<DialogOverlay *(TipDialogWidgets &, std::function<void()>)> show;
    QString title;
    QString text;
    QString left;
    QString right;
};

QString t(LangKey key)
{
    return textOf(key);
}

// Each row holds the name, the method, then the expected title, text, left and right button. Two
// rows, batchDelete and delHistory, expect a literal text instead of a key's, which matters in the
// language switch test that reuses this table.
const TwoButtonCase twoButtonCases[] = {
    {"quit", [](TipDialogWidgets &d, auto a) { return d.showQuitDialog(a); }, t(LangKey::signout),
     t(LangKey::confirm_exist), t(LangKey::cancel), t(LangKey::quit)},
    {"delConn", [](TipDialogWidgets &d, auto a) { return d.showDelConnDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::del_conn_tip), t(LangKey::cancel), t(LangKey::delete_)},
    {"cancelGen", [](TipDialogWidgets &d, auto a) { return d.showCancelGenDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::cancel_gen_tip), t(LangKey::think_more), t(LangKey::confirm)},
    {"restoreHotKey", [](TipDialogWidgets &d, auto a) { return d.showRestoreHotKeyDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::tip_restore_hotkey_confirm), t(LangKey::cancel), t(LangKey::confirm)},
    {"closeHotKey", [](TipDialogWidgets &d, auto a) { return d.showCloseHotKeyDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::tip_close_hotkey_confirm), t(LangKey::cancel), t(LangKey::confirm)},
    {"deletePS", [](TipDialogWidgets &d, auto a) { return d.showDeletePSDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::delete_ps), t(LangKey::cancel), t(LangKey::delete_)},
    {"batchDelete", [](TipDialogWidgets &d, auto a) { return d.showBatchDeleteDialog(a); }, t(LangKey::tip_wx),
     QStringLiteral("确定要删除这些历史记录吗？"), t(LangKey::think_more), t(LangKey::confirm)},
    {"delHistory", [](TipDialogWidgets &d, auto a) { return d.showDelHistoryDialog(a); }, t(LangKey::tip_wx),
     QStringLiteral("确定要删除该条历史记录吗？"), t(LangKey::think_more), t(LangKey::confirm)},
    {"deleteHistoryItem", [](TipDialogWidgets &d, auto a) { return d.showDeleteHistoryItemDialog(a); },
     t(LangKey::tip_wx), t(LangKey::tip_delete_confirm), t(LangKey::cancel), t(LangKey::confirm)},
    {"deletePic", [](TipDialogWidgets &d, auto a) { return d.showDeletePicDialog(a); }, t(LangKey::tip_wx),
     t(LangKey::delete_pic), t(LangKey::cancel), t(LangKey::delete_)},
};

} // namespace

using TwoButtonDialogTest = DialogFixture;

TEST_F(TwoButtonDialogTest, eachShowsItsTextsAndOnlyTheRightButtonRunsItsAction)
{
    for (const TwoButtonCase &c : twoButtonCases) {
        SCOPED_TRACE(c.name);
        // Counts across the three openings below: still 0 after the left button and after the
        // mask, then 1 after the right button.
        int runs = 0;
        const auto action = [&runs] { ++runs; };

        QPointer<DialogOverlay> overlay = c.show(*dialogs, action);
        ASSERT_TRUE(open(overlay));
        auto *view = qobject_cast<CommonCenterDialog *>(overlay->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->titleText(), c.title);
        EXPECT_EQ(view->descText(), c.text);
        EXPECT_EQ(view->leftButton()->text(), c.left);
        EXPECT_EQ(view->rightButton()->text(), c.right);
        // The colour is written as alpha, red, green, blue: 0x80 is 128 of 255, so the mask is
        // black at about half strength.
        EXPECT_EQ(overlay->options().maskColor, QColor::fromRgba(0x80000000));
        tap(view->leftButton());
        EXPECT_FALSE(open(overlay));
        EXPECT_EQ(runs, 0);

        overlay = c.show(*dialogs, action);
        tapMask(overlay);
        EXPECT_FALSE(open(overlay));
        EXPECT_EQ(runs, 0);

        overlay = c.show(*dialogs, action);
        tap(qobject_cast<CommonCenterDialog *>(overlay->view())->rightButton());
        EXPECT_FALSE(open(overlay));
        EXPECT_EQ(runs, 1);
        // Closing must also take the overlay off the UIX's list, not just hide it.
        EXPECT_TRUE(uix->openDialogs().isEmpty());
    }
}

TEST_F(TwoButtonDialogTest, theQuitDialogsLeftButtonRunsTheCallersLeftClick)
{
    int quits = 0;
    int lefts = 0;
    // The second callback is optional: the table above calls the same method with the action
    // alone, and its left button then merely closes.
    QPointer<DialogOverlay> overlay = dialogs->showQuitDialog([&] { ++quits; }, [&] { ++lefts; });
    tap(qobject_cast<CommonCenterDialog *>(overlay->view())->leftButton());
    EXPECT_EQ(lefts, 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(TwoButtonDialogTest, anEntityWithoutButtonTextsShowsCancelAndConfirmUnderTheTipTitle)
{
    // Only the description is set, so the title and both button texts seen below are the view's
    // own fallbacks.
    CommonDialogEntity entity = CommonDialogEntity::build();
    entity.desc = QStringLiteral("text");
    CommonCenterDialog view(entity, DialogTexts{&textOf, {}}, {});
    EXPECT_EQ(view.titleText(), t(LangKey::tip_wx));
    EXPECT_EQ(view.leftButton()->text(), t(LangKey::cancel));
    EXPECT_EQ(view.rightButton()->text(), t(LangKey::confirm));
}

TEST_F(TwoButtonDialogTest, anActionThatOpensTheNextDialogKeepsItOpen)
{
    QPointer<DialogOverlay> next;
    // The action runs during the tap that closes the first dialog, so for a moment two are
    // involved. The close has to hit the first overlay and not whichever was opened last, or
    // `next` would vanish at once.
    QPointer<DialogOverlay> first = dialogs->showDeletePicDialog([&] { next = dialogs->showUploadFailTipDialog(); });
    tap(qobject_cast<CommonCenterDialog *>(first->view())->rightButton());
    EXPECT_FALSE(open(first));
    EXPECT_TRUE(open(next));
}

using SingleDialogTest = DialogFixture;

TEST_F(SingleDialogTest, helpNoticesOpenTheirSectionAndStayOpenUntilClosedByTheIconOrTheMask)
{
    struct Case {
        const char *name;
        std::function<DialogOverlay *(TipDialogWidgets &)> show;
        QString text;
        QUrl url;
    };
    const Case cases[] = {
        {"aiFail", [](TipDialogWidgets &d) { return d.showAIFailTipDialog(); }, t(LangKey::ai_fail_help), links.aiFailure},
        {"noControlNet", [](TipDialogWidgets &d) { return d.showNoControlNetTipDialog(); },
         t(LangKey::insert_controlnet), links.controlNet},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and would otherwise carry the first case's link into the
        // second.
        opened.clear();
        QPointer<DialogOverlay> overlay = c.show(*dialogs);
        auto *view = qobject_cast<CommonSingleDialog *>(overlay->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->titleText(), t(LangKey::tip_wx));
        EXPECT_EQ(view->text(), c.text);
        EXPECT_EQ(view->buttonText(), t(LangKey::to_help));
        tap(view->button());
        EXPECT_EQ(opened, QList<QUrl>{c.url});
        // The help button leaves the notice up, unlike the confirm button of the upload notice, so
        // a separate tap has to close it.
        EXPECT_TRUE(open(overlay));
        tap(view->closeIcon());
        EXPECT_FALSE(open(overlay));

        overlay = c.show(*dialogs);
        tapMask(overlay);
        EXPECT_FALSE(open(overlay));
        // Still the one link from the button: neither showing the notice again nor the mask tap
        // opened another.
        EXPECT_EQ(opened.size(), 1);
    }
}

TEST_F(SingleDialogTest, theUploadNoticeClosesOnItsConfirmButton)
{
    QPointer<DialogOverlay> overlay = dialogs->showUploadFailTipDialog();
    auto *view = qobject_cast<CommonSingleDialog *>(overlay->view());
    EXPECT_EQ(view->text(), QStringLiteral("网络不稳定，请重新尝试"));
    EXPECT_EQ(view->buttonText(), t(LangKey::confirm));
    tap(view->button());
    EXPECT_FALSE(open(overlay));
    EXPECT_TRUE(opened.isEmpty());
}

using ChineseTextDialogTest = DialogFixture;

TEST_F(ChineseTextDialogTest, eachWayOfClosingAnswersAndLeavesBothFlagsForTheCallers)
{
    enum class Close { confirm, cancel, mask };
    struct Case {
        const char *name;
        Close close;
        bool answer;
    };
    const Case cases[] = {
        {"confirm", Close::confirm, true},
        {"cancel", Close::cancel, false},
        // A tap on the mask answers false too, so the callers clear their flags; unanswered, the
        // window would ignore every later request.
        {"mask", Close::mask, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool panel = false;
        bool crop = false;
        // Two layers: the outer one is filled when the coroutine has finished, the inner one is
        // the dialog's answer, which is empty when the request was ignored.
        std::optional<std::optional<bool>> answer;
        // Named: the coroutine reads its captures through the closure, which must outlive it.
        const auto ask = [&]() -> QCoro::Task<> { answer = co_await dialogs->showChineseTextDialog({panel, crop}); };
        // A QCoro task starts running at once, up to its first real wait, so the dialog is already
        // open when ask() returns.
        auto asking = ask();
        const QList<DialogOverlay *> shown = uix->openDialogs();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first()->tag(), QString::fromLatin1(UIX::chineseTextDialogTag));
        auto *view = qobject_cast<CommonCenterDialog *>(shown.first()->view());
        EXPECT_EQ(view->descText(), t(LangKey::contain_chinese));
        // Both started as false: the dialog sets the caller's own variables when it shows.
        EXPECT_TRUE(panel && crop);
        if (c.close == Close::confirm)
            tap(view->rightButton());
        else if (c.close == Close::cancel)
            tap(view->leftButton());
        else
            tapMask(shown.first());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }, 30000));
        EXPECT_EQ(*answer, std::optional<bool>(c.answer));
        // Answering does not clear the flags; that is left to the caller, who would otherwise have
        // the next request ignored.
        EXPECT_TRUE(panel && crop);
    }
}

TEST_F(ChineseTextDialogTest, aRequestIsIgnoredOnlyWhileBothFlagsAreSet)
{
    struct Case {
        bool panel;
        bool crop;
        bool shows;
    };
    // With both flags set the request is dropped. With just one set, whichever it is, the dialog
    // shows.
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.panel << c.crop);
        bool panel = c.panel;
        bool crop = c.crop;
        std::optional<std::optional<bool>> answer;
        const auto ask = [&]() -> QCoro::Task<> { answer = co_await dialogs->showChineseTextDialog({panel, crop}); };
        auto asking = ask();
        EXPECT_EQ(uix->openDialogs().size(), c.shows ? 1 : 0);
        if (!c.shows) {
            // No waiting here: an ignored request never suspends, so the answer is there as soon
            // as ask() returns, and it is nullopt rather than false.
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, std::nullopt);
            continue;
        }
        // Closes the dialog so that the next case counts from none, and lets the coroutine finish
        // while the locals it refers to still exist.
        tapMask(uix->openDialogs().first());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }, 30000));
    }
}

TEST_F(ChineseTextDialogTest, theCropHintAnswersTrueOnlyOnConfirm)
{
    for (const bool confirm : {true, false}) {
        // One layer is enough here: this question takes no flags and cannot be ignored, so a value
        // means it was answered.
        std::optional<bool> answer;
        const auto ask = [&]() -> QCoro::Task<> { answer = co_await dialogs->showCropHintDialog(); };
        auto asking = ask();
        auto *view = qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view());
        EXPECT_EQ(view->descText(), QStringLiteral("当前无扩图区域，\n请拖动蓝色边框调整扩图区域"));
        EXPECT_EQ(view->leftButton()->text(), t(LangKey::cancel));
        tap(confirm ? view->rightButton() : view->leftButton());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }, 30000));
        EXPECT_EQ(*answer, confirm);
    }
}

// The window's language as a switch changes it: each key's text carries the language's mark.
struct SwitchingTexts {
    QString mark = QStringLiteral("zh:");
    // The lookup points back to this object and reads `mark` on each call. Changing `mark`
    // therefore affects later lookups, while text already put in a widget stays until the dialog
    // is made again. The object must exist for as long as texts are looked up.
    DialogTexts lookup()
    {
        return DialogTexts{[this](LangKey key) { return mark + langKeyName(key); }, {}};
    }
};

// The buttons' and texts' widgets of whichever frame the dialog shows.
QStringList shownTexts(QWidget *view)
{
    // A view of neither frame gives an empty list, which the test below rejects before it compares
    // anything.
    if (auto *two = qobject_cast<CommonCenterDialog *>(view))
        return {two->titleText(), two->descText(), two->leftButton()->text(), two->rightButton()->text()};
    if (auto *one = qobject_cast<CommonSingleDialog *>(view))
        return {one->titleText(), one->text(), one->buttonText()};
    return {};
}

// The view must be one of the two frames, as the last cast is used unchecked; the test below has
// established that through shownTexts() before it calls this.
QWidget *actingButton(QWidget *view)
{
    if (auto *two = qobject_cast<CommonCenterDialog *>(view))
        return two->rightButton();
    return qobject_cast<CommonSingleDialog *>(view)->button();
}

using LanguageSwitchDialogTest = DialogFixture;

// A language switch while a confirmation or notice is open makes it again in the new language:
// every text of the language tables it showed now reads in the new one (its literal texts stay),
// and its button still runs the caller's action, once, and closes it.
TEST_F(LanguageSwitchDialogTest, anOpenDialogRedrawsItsTextsInTheNewLanguage_andItsButtonStillActs)
{
    SwitchingTexts language;
    // Replaces the fixture's dialogs, whose textOf() gives the same text whatever the language.
    dialogs = std::make_unique<TipDialogWidgets>(uix, language.lookup(), [this](const QUrl &url) { opened.append(url); },
                                                 links);
    struct Case {
        const char *name;
        std::function<DialogOverlay *(TipDialogWidgets &, std::function<void()>)> show;
        // The button runs the action through the help link rather than a callback.
        bool opensHelp = false;
    };
    std::vector<Case> cases;
    // These rows leave opensHelp false. The two help notices added after them ignore the action
    // they are given, so for them the opened links are counted instead.
    for (const TwoButtonCase &c : twoButtonCases)
        cases.push_back({c.name, c.show});
    cases.push_back({"aiFail", [](TipDialogWidgets &d, auto) { return d.showAIFailTipDialog(); }, true});
    cases.push_back({"noControlNet", [](TipDialogWidgets &d, auto) { return d.showNoControlNetTipDialog(); }, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass ended in "en:", so the mark goes back before the dialog opens.
        language.mark = QStringLiteral("zh:");
        opened.clear();
        int runs = 0;
        QPointer<DialogOverlay> overlay = c.show(*dialogs, [&runs] { ++runs; });
        ASSERT_TRUE(open(overlay));
        // Taken as plain strings before the switch, because the view they come from is about to be
        // replaced.
        const QStringList before = shownTexts(overlay->view());
        ASSERT_FALSE(before.isEmpty());

        language.mark = QStringLiteral("en:");
        // Changing the mark redraws nothing by itself; this event is what makes the open dialog
        // build its view again.
        sendEvent(UpdateLang{});
        settle();
        ASSERT_TRUE(open(overlay));
        // Asks the overlay for its view again: the overlay is the same one, but the view is new.
        const QStringList after = shownTexts(overlay->view());
        ASSERT_EQ(after.size(), before.size());
        // Compared by position. "zh:confirm" loses its first three characters and must come back
        // as "en:confirm", while a literal such as the batchDelete text has no mark and must be
        // identical.
        for (qsizetype i = 0; i < after.size(); ++i) {
            if (before[i].startsWith(QStringLiteral("zh:")))
                EXPECT_EQ(after[i], QStringLiteral("en:") + before[i].mid(3));
            else
                EXPECT_EQ(after[i], before[i]) << "a literal text changed";
        }
        EXPECT_TRUE(overlay->view()->isVisible());
        // Paints the whole overlay rather than its current view, so an old view left underneath
        // would give itself away by its "zh:" texts.
        EXPECT_EQ(PaintedTexts(overlay).runs().filter(QStringLiteral("zh:")), QStringList()) << "the old view still shows";

        tap(actingButton(overlay->view()));
        EXPECT_EQ(c.opensHelp ? int(opened.size()) : runs, 1);
        // A confirmation closes on its button, but a help notice stays up, so it is closed by its
        // icon to leave nothing open for the next case or the final check.
        if (!c.opensHelp)
            EXPECT_FALSE(open(overlay));
        else
            tap(qobject_cast<CommonSingleDialog *>(overlay->view())->closeIcon());
    }
    EXPECT_TRUE(uix->openDialogs().isEmpty());
}

// The two questions that answer keep waiting through a switch, and answer as the remade dialog's
// buttons say.
TEST_F(LanguageSwitchDialogTest, theCropHintAndTheChineseTextQuestionAnswerFromTheirRemadeDialogs)
{
    SwitchingTexts language;
    // No link opener is needed, as neither question has a help button.
    dialogs = std::make_unique<TipDialogWidgets>(uix, language.lookup(), nullptr, links);
    std::optional<bool> hint;
    const auto askHint = [&]() -> QCoro::Task<> { hint = co_await dialogs->showCropHintDialog(); };
    // From here the coroutine waits across the switch, so its answer has to come from the remade
    // dialog and not be lost with the first view.
    auto hinting = askHint();
    language.mark = QStringLiteral("en:");
    sendEvent(UpdateLang{});
    settle();
    // Fetched after the switch; a view pointer from before it would refer to the replaced widget.
    auto *view = qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view());
    EXPECT_EQ(view->rightButton()->text(), QStringLiteral("en:confirm"));
    tap(view->rightButton());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hint.has_value(); }, 30000));
    EXPECT_EQ(hint, std::optional<bool>(true));

    bool panel = false;
    bool crop = false;
    std::optional<std::optional<bool>> chinese;
    const auto askChinese = [&]() -> QCoro::Task<> { chinese = co_await dialogs->showChineseTextDialog({panel, crop}); };
    auto asking = askChinese();
    language.mark = QStringLiteral("zh:");
    sendEvent(UpdateLang{});
    settle();
    // One overlay, still under its tag: the switch remade the dialog in place instead of adding a
    // second.
    ASSERT_EQ(uix->openDialogs().size(), 1);
    EXPECT_EQ(uix->openDialogs().first()->tag(), QString::fromLatin1(UIX::chineseTextDialogTag));
    view = qobject_cast<CommonCenterDialog *>(uix->openDialogs().first()->view());
    EXPECT_EQ(view->descText(), QStringLiteral("zh:contain_chinese"));
    // The first question was confirmed, this one is cancelled, so both answers are seen to pass
    // through a remade dialog.
    tap(view->leftButton());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return chinese.has_value(); }, 30000));
    EXPECT_EQ(*chinese, std::optional<bool>(false));
}

// A dialog given as a made view has logic of its own that redraws it: a switch leaves it as it is.
TEST_F(LanguageSwitchDialogTest, aDialogGivenMadeKeepsItsView)
{
    auto *made = new QWidget;
    made->resize(100, 100);
    QPointer<DialogOverlay> overlay = uix->showDialog(made);
    sendEvent(UpdateLang{});
    settle();
    // The very same widget, by pointer; a remake would have put another one in its place.
    EXPECT_EQ(overlay->view(), made);
    EXPECT_FALSE(overlay->remakes());
}

// The parameter is the display scale, which multiplies the design sizes.
class DialogBoxPixelTest : public testing::TestWithParam<double> {};

TEST_P(DialogBoxPixelTest, theBoxIsDialogGreyWithCornersRoundedByTwelveDesignUnits)
{
    const double scale = GetParam();
    // Set before the view is built, so that its sizes are worked out at this scale.
    ScaleScope scope(scale);
    CommonDialogEntity entity = CommonDialogEntity::build();
    entity.desc = QStringLiteral("text");
    CommonCenterDialog view(entity, DialogTexts{&textOf, {}}, {});
    view.resize(view.sizeHint());
    // 300 design units wide: 300 pixels at scale 1, 375 at 1.25.
    EXPECT_EQ(view.width(), qRound(300 * scale));
    const QImage image = render(&view);
    const QColor box = QColor::fromRgba(0xFF535353);
    // Probes just inside the middle of the top and left sides, away from the corners and the
    // texts.
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 2), box, 1));
    EXPECT_TRUE(near(image.pixelColor(2, image.height() / 2), box, 1));
    // Along the top row the rounded corner begins where a circle of radius r reaches the row's
    // middle: r - sqrt(r - 0.25) from the side.
    const double r = 12 * scale;
    // At scale 1, r is 12 and edge is 12 - sqrt(11.75), about 8.57, so pixel 6 must be nearly
    // clear and pixel 10 nearly solid. At 1.25, r is 15 and edge about 11.16, giving pixels 9 and
    // 13. The two pixels left on either side allow for smoothing.
    const double edge = r - std::sqrt(r - 0.25);
    EXPECT_LT(image.pixelColor(int(edge) - 2, 0).alpha(), 60) << edge;
    EXPECT_GT(image.pixelColor(int(edge) + 2, 0).alpha(), 200) << edge;
    // The same probe mirrored to the bottom right corner: at scale 1, x is 300 - 1 - 6 = 293.
    EXPECT_LT(image.pixelColor(image.width() - 1 - (int(edge) - 2), image.height() - 1).alpha(), 60);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(AtScale, DialogBoxPixelTest, testing::Values(1.0, 1.25));

TEST(TipTitleTest, hoveringTheIconShowsTheTipBesideItEvenWhenTheTipIsEmpty)
{
    QWidget window;
    window.resize(400, 200);
    auto *title = new TipTitle(QStringLiteral("Steps"), QStringLiteral("How many steps"), {}, &window);
    title->move(10, 10);
    window.show();
    EXPECT_TRUE(title->icon()->isVisible());
    QEvent enter(QEvent::Enter);
    // The hover is sent as an event, so the test does not depend on where the real pointer is.
    QCoreApplication::sendEvent(title->icon(), &enter);
    ASSERT_NE(title->shownTip(), nullptr);
    // The icon's right edge is mapped to the window, so that it can be compared with the tip's x
    // there.
    EXPECT_GE(title->shownTip()->x(), title->icon()->mapTo(&window, QPoint(title->icon()->width(), 0)).x());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(title->icon(), &leave);
    EXPECT_EQ(title->shownTip(), nullptr);

    // Without a tip text the icon still shows.
    TipTitle empty(QStringLiteral("Seed"), {}, {});
    empty.show();
    EXPECT_TRUE(empty.icon()->isVisible());
}

// The results' title and its tip in each language, at display scales, with the title at the
// window's left, near its right edge, at its bottom and in a window narrower than a tip: the tip
// shows whole, clear of the window's edges and of the icon it explains.
TEST(TipTitleTest, theTipStaysInsideTheWindowAndOffItsIconInEveryLanguageScaleAndPlace)
{
    struct Texts {
        const char *title;
        const char *tip;
    };
    const Texts languages[] = {
        {"Generated pictures", "Click a picture to insert it into Photoshop or download it"},
        {"生成图片", "点击图片可插入PS，也可以下载保存"},
        {"生成圖片", "點擊圖片可插入PS，也可以下載儲存"},
    };
    struct Place {
        const char *name;
        QSize window;
        // Where the title's row starts, as the window's width and height less these.
        int fromRight, fromBottom;
    };
    // The title's corner is the window's size less the two offsets: "near the right edge" puts it
    // at x 358 - 190 = 168 and y 687 - 400 = 287, and the narrow window at x 10, y 150.
    const Place places[] = {
        {"at the left", {358, 687}, 300, 400},
        {"near the right edge", {358, 687}, 190, 400},
        {"near the bottom right", {358, 687}, 190, 40},
        {"in a narrow window", {150, 300}, 140, 150},
    };
    const int clearance = 4;
    for (const double scale : {0.8, 0.81816, 1.25}) {
        const ScaleScope scope(scale);
        for (const Texts &texts : languages) {
            for (const Place &place : places) {
                SCOPED_TRACE(testing::Message() << scale << " " << texts.title << " " << place.name);
                QWidget window;
                // The window's size is not scaled, so a larger scale leaves the tip relatively
                // less room.
                window.resize(place.window);
                auto *title = new TipTitle(QString::fromUtf8(texts.title), QString::fromUtf8(texts.tip), {}, &window);
                title->move(place.window.width() - place.fromRight, place.window.height() - place.fromBottom);
                // No layout places the title, so it needs its size set by hand before the icon's
                // position means anything.
                title->resize(title->sizeHint());
                window.show();
                QEvent enter(QEvent::Enter);
                QCoreApplication::sendEvent(title->icon(), &enter);
                const auto *tip = qobject_cast<const QLabel *>(title->shownTip());
                ASSERT_NE(tip, nullptr);
                const QRect shown = tip->geometry();
                // The allowed area is the window less 4 pixels on each side: 350 by 679 in the
                // large window, 142 by 292 in the narrow one.
                EXPECT_TRUE(window.rect().adjusted(clearance, clearance, -clearance, -clearance).contains(shown))
                    << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
                const QRect icon(title->icon()->mapTo(&window, QPoint(0, 0)), title->icon()->size());
                EXPECT_FALSE(shown.intersects(icon));
                // Every word of the tip fits in the box, as the label wraps it.
                const QRect room = tip->contentsRect();
                // Measures the text wrapped to the label's inner width, with a height too large to
                // matter. A word that cannot be broken would come out wider than the room, and too
                // many lines would come out taller; the checks below catch either.
                const QRect text = tip->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                                   Qt::TextWordWrap, tip->text());
                // The label must hold the full text, since a shortened one would fit without
                // showing it all.
                EXPECT_EQ(tip->text(), QString::fromUtf8(texts.tip));
                EXPECT_LE(text.width(), room.width());
                EXPECT_LE(text.height(), room.height());
            }
        }
    }
}
