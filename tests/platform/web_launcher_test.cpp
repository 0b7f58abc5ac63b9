/*
 * Checks which addresses WebLauncher hands to its opener, here a lambda in place of the desktop's
 * browser. launchWeb() returns no value on success and an error text otherwise, both for a refused
 * address and for an opener that returns false.
 */
#include "platform/web_launcher.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char *address;
    bool opened;
};

TEST(WebLauncherTest, onlyHttpAndHttpsAddressesReachTheOpener)
{
    // A scheme in capitals passes because QUrl lowers it, and surrounding blanks are trimmed;
    // https without a host is refused like a foreign scheme.
    const AddressCase cases[] = {
        {"https://www.pixvane.com/help?lang=en", true},
        {"http://127.0.0.1:8080/about", true},
        {"HTTPS://Example.com/", true},
        {"  https://example.com/padded  ", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"https:///no-host", false},
        {"http//missing-colon.com", false},
        {"", false},
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.address);
        QList<QUrl> opened;
        const WebLauncher launcher([&](const QUrl &url) {
            opened << url;
            return true;
        });
        const std::optional<QString> failure = launcher.launchWeb(QString::fromUtf8(c.address));
        // The count also catches a refused address that was opened all the same, or a good one
        // opened twice.
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_FALSE(failure.has_value());
            EXPECT_EQ(opened.first(), QUrl(QString::fromUtf8(c.address).trimmed()));
        } else {
            EXPECT_EQ(failure, QStringLiteral("Could not launch ") + QString::fromUtf8(c.address));
        }
    }
}

TEST(WebLauncherTest, anOpenerThatRefusesIsAFailure)
{
    const WebLauncher launcher([](const QUrl &) { return false; });
    EXPECT_EQ(launcher.launchWeb(QStringLiteral("https://example.com/")), QStringLiteral("Could not launch https://example.com/"));
}

} // namespace
