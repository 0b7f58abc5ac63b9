/*
 * Packs an address into a JSON object and sends it through the messenger, whose reply the empty
 * callback discards.
 */
#include "platform/mobile_apis.h"

#include "core/safe_convert.h"
#include "platform/platform_messenger.h"

MobileApis::MobileApis(PlatformMessenger &messenger)
    : m_messenger(messenger)
{
}

void MobileApis::launchSystemH5(const QString &url)
{
    const Json params{{"url", SafeConvert::utf8(url)}};
    m_messenger.send(QStringLiteral("launchSystemH5"), QString::fromStdString(params.dump()), [](const QString &) {});
}
