/*
 * Opens the share dialog over a test window and works it as a user would, by taps, double clicks
 * and keys. The dialog gets its data through two callbacks: one supplies the invitation code and
 * the other is told which code was copied. The fixture backs both with plain members, so a test
 * can change the code while the dialog is open and then compare the box, the clipboard, the
 * reports and the toast.
 */
#include "core/constants.h"
#include "core/i18n.h"
#include "dialog_test_fixture.h"
#include "support/test_support.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ShareDialogTest : testing::Test {
    LanguageDialogWindow ui;
    QString code = QStringLiteral("PX7Q2K");
    QStringList reported;

    // The clipboard is shared by the whole process, so text from an earlier test could otherwise
    // pass for a fresh copy.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }

    ShareDialog::Sources sources()
    {
        // Both callbacks point into the fixture, and the code is read when asked for, not when the
        // dialog opens.
        return {[this] { return code; }, [this](const QString &value) { reported.append(value); }};
    }
    // A guarded pointer, as the overlay may be deleted once it closes while the test still asks
    // about it.
    QPointer<DialogOverlay> open() { return ShareDialog::open(ui.texts, ui.uix, sources()); }
    static ShareDialog *viewOf(DialogOverlay *overlay) { return qobject_cast<ShareDialog *>(overlay->view()); }
    // The code occurs twice, once in the sentence and once at the end of the link. An empty code
    // leaves both places blank.
    QString expectedText(const QString &withCode) const
    {
        return QStringLiteral("我正在用Pixvane在Photoshop里进行AI创作，邀请码：") + withCode
            + QStringLiteral("，点击链接即可体验：") + Constants::invitation() + withCode;
    }
    QString toast() const { return ui.uix->shownToast() ? ui.uix->shownToast()->message() : QString(); }
};

} // namespace

TEST_F(ShareDialogTest, showsTheInvitationWithTheCode_onALightMaskThatATapCloses)
{
    const QPointer<DialogOverlay> overlay = open();
    ASSERT_TRUE(LanguageDialogWindow::open(overlay));
    // The value is read as alpha, red, green, blue: black with an alpha of 0x60, that is 96 of 255
    // or about 38 percent.
    EXPECT_EQ(overlay->options().maskColor, QColor::fromRgba(0x60000000));
    ShareDialog *view = viewOf(overlay);
    EXPECT_EQ(view->textBox()->toPlainText(), expectedText(code));
    EXPECT_TRUE(view->textBox()->toPlainText().endsWith(QStringLiteral("index.html?sfrom=PX7Q2K")));
    ui.tapMask(overlay);
    EXPECT_FALSE(LanguageDialogWindow::open(overlay));
}

TEST_F(ShareDialogTest, copyButtonAndDoubleClickOnTheBox_copyTheTextAnew_reportTheCode_andSaySo)
{
    const QPointer<DialogOverlay> overlay = open();
    ShareDialog *view = viewOf(overlay);
    // The code read at every copy, not the one of the opening.
    code = QStringLiteral("NEW123");
    const std::vector<std::function<void()>> copies = {
        [&] { ui.tap(view->copyButton()); },
        [&] {
            // A scroll area gets its mouse events through its viewport, so the double click has to
            // go there and not to the box.
            QWidget *box = view->textBox()->viewport();
            QTest::mouseDClick(box, Qt::LeftButton, {}, box->rect().center());
            TestSupport::settle();
        },
    };
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        // Emptied before each way of copying, so the second can't pass on the text the first one
        // left.
        QGuiApplication::clipboard()->clear();
        copies[i]();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), expectedText(code));
        EXPECT_EQ(reported.size(), qsizetype(i + 1));
        EXPECT_EQ(reported.last(), code);
        EXPECT_EQ(toast(), QStringLiteral("复制成功"));
    }
    // Copying leaves the dialog open, unlike a tap on the mask.
    EXPECT_TRUE(LanguageDialogWindow::open(overlay));
}

TEST_F(ShareDialogTest, withoutACode_theTextDropsThePlaceholder_andTheLinkEndsAtSfrom)
{
    code.clear();
    const QPointer<DialogOverlay> overlay = open();
    ShareDialog *view = viewOf(overlay);
    EXPECT_EQ(view->textBox()->toPlainText(), expectedText(QString()));
    EXPECT_FALSE(view->textBox()->toPlainText().contains(QStringLiteral("%s")));
    EXPECT_TRUE(view->textBox()->toPlainText().endsWith(QStringLiteral("sfrom=")));
    ui.tap(view->copyButton());
    // The copy is reported even without a code, as one empty string.
    EXPECT_EQ(reported, QStringList({QString()}));
}

TEST_F(ShareDialogTest, typingPastingAndDeletingInTheBox_changeNothing)
{
    const QPointer<DialogOverlay> overlay = open();
    QPlainTextEdit *box = viewOf(overlay)->textBox();
    const QString before = box->toPlainText();
    box->setFocus();
    // Gives the paste below something to insert; with an empty clipboard it would prove nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(box, QStringLiteral("typed"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Selects the whole text first, so that in an editable box the next two keys would delete it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->toPlainText(), before);
    // Still selectable, to copy a part by hand.
    EXPECT_TRUE(box->textCursor().hasSelection());
}

TEST_F(ShareDialogTest, closeIcon_closesTheDialog)
{
    const QPointer<DialogOverlay> overlay = open();
    ui.tap(viewOf(overlay)->closeIcon());
    // Waits, as the dialog need not be gone by the time the tap returns.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !LanguageDialogWindow::open(overlay); }));
    // Closing is not sharing: the callback is for copies.
    EXPECT_TRUE(reported.isEmpty());
}

// The box holds the whole invitation, the link at its end included, in either language: nothing is
// left below its edge to scroll to.
TEST_F(ShareDialogTest, theWholeInvitationShowsInItsBox_theLinkAtItsEndIncluded)
{
    for (const Lang lang : {Lang::zh_CN, Lang::en_US}) {
        SCOPED_TRACE(langCode(lang).toStdString());
        // Run to its end before the dialog opens, so the box is laid out with the text of this
        // language.
        TestSupport::runTask(ui.texts->setLang(lang));
        const QPointer<DialogOverlay> overlay = open();
        ASSERT_TRUE(LanguageDialogWindow::open(overlay));
        TestSupport::settle();
        QPlainTextEdit *box = viewOf(overlay)->textBox();
        EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("sfrom=PX7Q2K")));
        // A maximum of 0 means that the text fits and there is no way to scroll.
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << box->toPlainText().toStdString();
        EXPECT_LE(overlay->view()->geometry().bottom(), ui.window->height());
        // Closes this dialog before the next language opens its own.
        ui.tapMask(overlay);
    }
}
