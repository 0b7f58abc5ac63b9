// How a failed expectation shows Qt's strings: the text itself, not its bytes.
#include <QByteArray>
#include <QString>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

TEST(QtPrinters, aFailedComparisonOfTexts_showsBothTextsAsTheyRead)
{
    const QString made = QStringLiteral("生成");
    const QString expected = QStringLiteral("生产");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(made, expected), "Which is: \"生成\"");
    const std::optional<QString> title = QStringLiteral("Art fusion");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(title, std::nullopt), "(\"Art fusion\")");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(QByteArray("HTTP/1.1 200 OK"), QByteArray("HTTP/1.1 404")),
                            "Which is: \"HTTP/1.1 200 OK\"");
}

TEST(QtPrinters, text_readsAsItself_withWhatCannotBeSeenEscaped)
{
    struct Case {
        const char *what;
        QString text;
        std::string shown;
    };
    const Case cases[] = {
        {"Chinese", QStringLiteral("无损放大"), "\"无损放大\""},
        {"quotes and backslashes", QStringLiteral(R"(say "C:\x")"), R"("say \"C:\\x\"")"},
        {"line breaks and tabs", QStringLiteral("a\nb\r\tc"), R"("a\nb\r\tc")"},
        {"no-break and ideographic spaces", QStringLiteral("8\u00A0px\u3000x"), R"("8\u00A0px\u3000x")"},
        {"a zero-width space and a control", QString::fromUtf16(u"a\u200Bb\u0001"), R"("a\u200Bb\u0001")"},
        {"a character beyond the first plane", QString::fromUtf16(u"ok \U0001F600"), "\"ok \U0001F600\""},
        {"a lone surrogate", QString(QChar(0xD83D)) + QStringLiteral("x"), R"("\uD83Dx")"},
        {"an empty text", QString(), "\"\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(testing::PrintToString(c.text), c.shown) << c.what;
}

TEST(QtPrinters, longValues_areCutAndSayTheirLength)
{
    const std::string text = testing::PrintToString(QString(5000, QLatin1Char('a')));
    EXPECT_EQ(text.rfind("\"aaaa", 0), 0u) << text.substr(0, 40);
    EXPECT_LT(text.size(), 4200u);
    EXPECT_NE(text.find("(5000 UTF-16 units in all)"), std::string::npos) << text.substr(text.size() - 60);

    // Cut right before a surrogate pair, the pair is left out whole.
    const QString beforePair = QString(4095, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600");
    const std::string cut = testing::PrintToString(beforePair);
    EXPECT_EQ(cut.find("\\uD83D"), std::string::npos);
    EXPECT_NE(cut.find("a\"... (4097 UTF-16 units in all)"), std::string::npos) << cut.substr(cut.size() - 60);

    const std::string bytes = testing::PrintToString(QByteArray(3000, '\x89'));
    EXPECT_EQ(bytes.rfind("\"\\x89\\x89", 0), 0u) << bytes.substr(0, 40);
    EXPECT_LT(bytes.size(), 4200u);
    EXPECT_NE(bytes.find("(3000 bytes in all)"), std::string::npos) << bytes.substr(bytes.size() - 60);
}
