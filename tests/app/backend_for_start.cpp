/*
 * Serves the backend and the usage log from one loopback server, so a started program is given the
 * same base URL for both, and writes the log-in which that program then finds stored.
 */
#include "backend_for_start.h"

#include "core/sp.h"
#include "net/account_manager.h"
#include "net/secret_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

BackendForStart::BackendForStart()
{
    EXPECT_TRUE(server.listen());
    backend = new BackendDouble(server);
    usageLog = new LogSinkDouble(server);
}

std::vector<std::pair<QString, QString>> BackendForStart::settings() const
{
    return {{QStringLiteral("PIXVANE_BACKEND_URL"), server.baseUrl()}, {QStringLiteral("PIXVANE_LOG_URL"), server.baseUrl()}};
}

void BackendForStart::storeToken(const QString &token)
{
    SP::init();
    AccountManager account(SecretStore::platformDefault(), nullptr);
    account.saveUserInfo(UserInfo{token, QStringLiteral("uuid-1"), {}, 0});
    SP::closeForTests();
}

bool BackendForStart::sentUsageEvent(const QString &event, const QString &value) const
{
    // Polls, because the program sends its events in its own time. Both pairs must sit in the same
    // event: an "e" from one and an "ev" from another do not count.
    return TestSupport::waitUntil([&] {
        for (const RecordedRequest::Pairs &sent : usageLog->events()) {
            if (sent.contains({QStringLiteral("e"), event}) && sent.contains({QStringLiteral("ev"), value}))
                return true;
        }
        return false;
    });
}
