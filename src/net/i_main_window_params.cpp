/*
 * Asks the registered service for the common parameters, yielding an empty object when none is
 * registered or the answer is no object.
 */
#include "net/i_main_window_params.h"

#include "core/service_registry.h"

QCoro::Task<Json> IMainWindowParams::fetch()
{
    auto &registry = ServiceRegistry::instance();
    if (!registry.has<IMainWindowParams>())
        co_return Json::object();
    const Json params = co_await registry.of<IMainWindowParams>()->getCommonParams();
    co_return params.is_object() ? params : Json::object();
}
