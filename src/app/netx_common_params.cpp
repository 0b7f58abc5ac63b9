/*
 * Asks the shared request layer anew on each call and caches nothing.
 */
#include "app/netx_common_params.h"

#include "net/netx_manager.h"

NetXCommonParams::NetXCommonParams(std::shared_ptr<NetXManager> manager)
    : m_manager(std::move(manager))
{
}

Json NetXCommonParams::commonParams() const
{
    return m_manager->commonParams();
}
