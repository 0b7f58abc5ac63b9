/*
 * Wraps two optional lookup functions, so a dialog built without language tables still shows key
 * names and gets empty picture paths.
 */
#include "ui/dialogs/dialog_texts.h"

#include "core/i18n.h"

QString DialogTexts::of(LangKey key) const
{
    return text ? text(key) : langKeyName(key);
}

QString DialogTexts::fileOf(LangImgKey key) const
{
    return imageFile ? imageFile(key) : QString();
}

DialogTexts DialogTexts::fromI18N(std::shared_ptr<const I18N> texts)
{
    if (!texts)
        return {};
    // Both lambdas share ownership of the tables, keeping them alive with every copy.
    return {[texts](LangKey key) { return texts->text(key); },
            [texts](LangImgKey key) { return texts->imgFile(key); }};
}
