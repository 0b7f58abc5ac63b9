/*
 * Shows a toast through the registered service; without one, does nothing.
 */
#include "net/toaster.h"

#include "core/service_registry.h"

void Toaster::show(const QString &langKey)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.has<Toaster>())
        registry.of<Toaster>()->showCenterToastLang(langKey);
}
