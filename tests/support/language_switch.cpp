/*
 * Checks that a window switched to a language shows the same as one opened in it. For each case
 * the window is first opened in the target language as the reference, then opened in the other
 * language and switched; the painted texts of both are compared screen by screen, and against the
 * language tables.
 */
#include "support/language_switch.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace LanguageSwitch {

namespace {

// The runs of `from` left once each run of `taken` has been taken out of it once.
QStringList without(QStringList from, const QStringList &taken)
{
    // Removes one occurrence per entry, so repeats count: {A, A, B} without {A} leaves {A, B}.
    for (const QString &run : taken)
        from.removeOne(run);
    return from;
}

} // namespace

const QList<Case> &cases()
{
    // The three cases form a ring, so each language is once the start and once the target.
    static const QList<Case> all{
        {QStringLiteral("zh_CN"), QStringLiteral("en_US")},
        {QStringLiteral("en_US"), QStringLiteral("zh_HK")},
        {QStringLiteral("zh_HK"), QStringLiteral("zh_CN")},
    };
    return all;
}

void send(int windowId, const QString &lang)
{
    sendEvent(OnMultiWindowEvent{0, QStringLiteral("change_lang"),
                                 Json{{"windowId", windowId}, {"lang", lang.toStdString()}}});
}

std::string missing(const PaintedTexts &shown, const I18N &texts, const QList<LangKey> &keys)
{
    QStringList lacking;
    for (const LangKey key : keys) {
        const QString text = texts.text(key);
        // A key whose text is empty or only spaces is reported as lacking as well, since shows()
        // is false for it.
        if (!shown.shows(text))
            lacking.append(langKeyName(key) + QStringLiteral(": ") + text);
    }
    return lacking.join(QLatin1Char('\n')).toStdString();
}

std::string difference(const PaintedTexts &switched, const PaintedTexts &opened)
{
    const QStringList onlySwitched = without(switched.runs(), opened.runs());
    const QStringList onlyOpened = without(opened.runs(), switched.runs());
    if (onlySwitched.isEmpty() && onlyOpened.isEmpty())
        return {};
    return (QStringLiteral("only after the switch: ") + onlySwitched.join(QStringLiteral(" | "))
            + QStringLiteral("\nonly when opened in the language: ") + onlyOpened.join(QStringLiteral(" | ")))
        .toStdString();
}

void expectSwitchedAsOpened(I18N &texts, const QList<Screen> &screens, const Shown &shown)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE((c.from + QStringLiteral(" to ") + c.to).toStdString());
        TestSupport::runTask(texts.reloadLang(c.to));
        const std::optional<QList<PaintedTexts>> opened = shown(QString());
        // A failed assertion leaves the function, so the remaining cases do not run; it also
        // guards the at(i) calls below.
        ASSERT_TRUE(opened && opened->size() == screens.size()) << "the window opened in the language";
        TestSupport::runTask(texts.reloadLang(c.from));
        const std::optional<QList<PaintedTexts>> switched = shown(c.to);
        ASSERT_TRUE(switched && switched->size() == screens.size()) << "the window switched to the language";
        // The language was set back to c.from above, so only the switch can have made it c.to.
        // missing() looks its texts up in the current language and would otherwise check against
        // the wrong table.
        ASSERT_EQ(langCode(texts.currentLang()).toStdString(), c.to.toStdString()) << "the window did not load the language";
        for (qsizetype i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(screens[i].name);
            EXPECT_EQ(missing(switched->at(i), texts, screens[i].keys), "") << switched->at(i).describe().toStdString();
            EXPECT_EQ(difference(switched->at(i), opened->at(i)), "");
        }
    }
}

} // namespace LanguageSwitch
