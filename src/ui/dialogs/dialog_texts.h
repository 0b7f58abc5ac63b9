#pragma once

#include "core/lang_img_key.h"
#include "core/lang_key.h"

#include <QString>

#include <functional>
#include <memory>

class I18N;

// What a dialog reads of the window's language: the text of a key and the file of a picture.
struct DialogTexts {
    std::function<QString(LangKey)> text;
    std::function<QString(LangImgKey)> imageFile;

    // The key's text; its name when there is no lookup.
    QString of(LangKey key) const;
    QString fileOf(LangImgKey key) const;

    // The window's language tables: texts and pictures of whatever language is current when asked.
    static DialogTexts fromI18N(std::shared_ptr<const I18N> texts);
};
