#pragma once

#include <QString>

#include <optional>

// The user-interface languages, in their fixed index order; simplified Chinese is the default. A
// language is stored and exchanged between windows as its code, the value's name ("zh_HK").
enum class Lang { zh_CN, zh_HK, en_US };

QString langCode(Lang lang);
// The language of a code; nothing for any other text, the empty text included.
std::optional<Lang> langFromCode(const QString &code);
