#include "core/constants.h"
#include "net/net_settings.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The addresses of a build whose settings were left alone lie on the product's own domain (the
// one its backend is on), so that a default build sends nothing into a namespace the product does
// not own: a usage event or a link followed lands with the product or nowhere.
TEST(BuiltInAddresses, everyOneLiesOnTheDomainOfTheBackend)
{
    const char *overrides[] = {"PIXVANE_BACKEND_URL", "PIXVANE_CDN_URL", "PIXVANE_LOG_URL", "PIXVANE_WEB_URL",
                               "PIXVANE_EXPAND_TUTORIAL_URL"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char *name : overrides) {
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    const QStringList backendLabels = QUrl(Constants::domainRelease()).host().split(QLatin1Char('.'));
    ASSERT_GE(backendLabels.size(), 2);
    const QString domain = backendLabels.mid(backendLabels.size() - 2).join(QLatin1Char('.'));
    for (bool debugBuild : {false, true}) {
        Constants::setDebugEnvForTests(debugBuild);
        const QString addresses[] = {Constants::backendHost(), Constants::qiniuDomain(), Constants::webUrl(),
                                     NetSettings::logHost(), Constants::expandTutorial()};
        for (const QString &address : addresses) {
            const QUrl url(address);
            EXPECT_EQ(url.scheme(), QStringLiteral("https")) << address.toStdString();
            EXPECT_TRUE(url.host() == domain || url.host().endsWith(QLatin1Char('.') + domain))
                << address.toStdString() << " is not on " << domain.toStdString();
        }
    }
    Constants::resetForTests();
    for (size_t i = 0; i < std::size(overrides); ++i) {
        if (saved[i])
            qputenv(overrides[i], *saved[i]);
    }
}
