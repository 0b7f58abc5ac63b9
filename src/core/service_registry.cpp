/*
 * Maps each service name to a builder and, once built, its one shared object. Registration only
 * files the builder; the first lookup runs it and every later one returns the kept object, until a
 * clear drops all entries and both order lists.
 */
#include "core/service_registry.h"

namespace {

std::string notFoundText(const std::string &name)
{
    return "\"" + name + "\" not found. You need to call \"register(Function0<" + name
        + "> builder)\")\"";
}

} // namespace

ServiceNotFound::ServiceNotFound(const std::string &name)
    : std::runtime_error(notFoundText(name))
    , m_name(name)
{
}

ServiceRegistry &ServiceRegistry::instance()
{
    static ServiceRegistry registry;
    return registry;
}

void ServiceRegistry::registerBuilder(const std::string &name,
                                      std::function<std::shared_ptr<void>()> builder)
{
    if (m_entries.try_emplace(name, Entry{std::move(builder), nullptr}).second)
        m_registrationOrder.push_back(name);
}

std::shared_ptr<void> ServiceRegistry::lookup(const std::string &name)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        throw ServiceNotFound(name);
    // The builder may look up or register other services meanwhile: map nodes never move, so this
    // reference holds.
    Entry &entry = it->second;
    if (!entry.instance) {
        auto built = entry.builder();
        if (!built)
            throw std::logic_error("the builder of \"" + name + "\" gave no object");
        entry.instance = std::move(built);
        // Noted after the builder returns, so services it looked up itself come first.
        m_buildOrder.push_back(name);
    }
    return entry.instance;
}

bool ServiceRegistry::contains(const std::string &name) const
{
    return m_entries.contains(name);
}

void ServiceRegistry::clearForTests()
{
    m_entries.clear();
    m_registrationOrder.clear();
    m_buildOrder.clear();
}
