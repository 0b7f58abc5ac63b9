/*
 * Runs WebLinkOpener with a fake launcher whose return value says whether a browser took the
 * address, then looks at the clipboard and the toast for what the user is left with.
 */
#include "core/i18n.h"
#include "dialog_test_fixture.h"
#include "ui/toast_view.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

// Where no browser takes an address, the user still gets it: on the clipboard and in a toast. Where
// one does, nothing else happens.
TEST(WebLinkOpenerTest, anAddressNoBrowserTook_isCopiedAndShown_oneABrowserTook_isLeftAlone)
{
    LanguageDialogWindow ui;
    const QString url = QStringLiteral("https://pixvane.example/help#faster-generation");
    // The accepted case goes first because both passes share one window: a toast left by the
    // refused case would break the null check.
    for (const bool browserTakesIt : {true, false}) {
        SCOPED_TRACE(browserTakesIt);
        // A known text tells an untouched clipboard from an overwritten one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QStringList launched;
        const WebLinkOpener opener(ui.uix, ui.texts, [&](const QString &address) {
            launched << address;
            return browserTakesIt;
        });
        EXPECT_EQ(opener.open(QStringLiteral(" ") + url), browserTakesIt);
        // The launcher gets the address as passed, leading space included, while the clipboard
        // gets it without the space.
        EXPECT_EQ(launched, QStringList{QStringLiteral(" ") + url});
        const ToastView *toast = ui.uix->shownToast();
        if (browserTakesIt) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            EXPECT_EQ(toast, nullptr);
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
            ASSERT_NE(toast, nullptr);
            EXPECT_TRUE(toast->message().contains(url)) << toast->message().toStdString();
            EXPECT_TRUE(toast->message().startsWith(QStringLiteral("无法打开网页，地址已复制："))) << toast->message().toStdString();
        }
    }
}
