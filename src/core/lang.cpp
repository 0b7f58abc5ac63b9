/*
 * Turns a language into its code and back; the way back compares with langCode's own results, so
 * both directions agree.
 */
#include "core/lang.h"

QString langCode(Lang lang)
{
    switch (lang) {
    case Lang::zh_CN:
        return QStringLiteral("zh_CN");
    case Lang::zh_HK:
        return QStringLiteral("zh_HK");
    case Lang::en_US:
        return QStringLiteral("en_US");
    }
    return QStringLiteral("zh_CN");
}

std::optional<Lang> langFromCode(const QString &code)
{
    // A new language must join this list as well as the switch.
    for (Lang lang : {Lang::zh_CN, Lang::zh_HK, Lang::en_US}) {
        if (code == langCode(lang))
            return lang;
    }
    return std::nullopt;
}
