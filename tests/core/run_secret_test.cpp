#include "core/redactor.h"
#include "core/run_secret.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(RunSecret, madeSecrets_areLongHexDifferEachTime_andStayOutOfLogs)
{
    const QByteArray first = RunSecret::make();
    const QByteArray second = RunSecret::make();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(first)).hasMatch()) << first.constData();
    EXPECT_NE(first, second);
    const QString line = Redactor::text(QStringLiteral("/tmp/x?window=") + QString::fromLatin1(first));
    EXPECT_FALSE(line.contains(QString::fromLatin1(first))) << line.toStdString();
}

TEST(RunSecret, onlyTheWholeSecret_matches)
{
    const QByteArray secret = "4f1c9a07d2e8b35c";
    struct Case {
        const char *why;
        QByteArray expected;
        QByteArray given;
        bool matches;
    };
    const std::vector<Case> cases{
        {"the same secret", secret, secret, true},
        {"last character differs", secret, "4f1c9a07d2e8b35d", false},
        {"first character differs", secret, "5f1c9a07d2e8b35c", false},
        {"a prefix", secret, "4f1c9a07", false},
        {"the secret and more", secret, secret + "00", false},
        {"nothing given", secret, QByteArray(), false},
        {"no expected secret lets no one in", QByteArray(), QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RunSecret::matches(c.expected, c.given), c.matches) << c.why;
}
