#include "app/uix_toaster.h"

#include "core/lang_key.h"
#include "core/log_x.h"
#include "ui/uix.h"

UixToaster::UixToaster(std::shared_ptr<UIX> uix)
    : m_uix(std::move(uix))
{
}

void UixToaster::showCenterToastLang(const QString &langKey)
{
    const std::optional<LangKey> key = langKeyFromName(langKey);
    // A name the language tables do not know is no text for the user.
    if (!key) {
        LogX::e(QStringLiteral("UixToaster: unknown language key ") + langKey);
        return;
    }
    m_uix->showCenterToastLang(*key);
}
