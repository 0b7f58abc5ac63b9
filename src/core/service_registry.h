#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a service is looked up that the window never registered. It is a programming error
// (the start-up order is fixed), so callers do not catch it; the error guard reports it.
class ServiceNotFound : public std::runtime_error {
public:
    explicit ServiceNotFound(const std::string &name);
    const std::string &serviceName() const { return m_name; }

private:
    std::string m_name;
};

// A service type names itself with `static constexpr const char *serviceName = "SP";`. The name is
// the registry key, so two types with one name are one entry, and messages read as the type's name.
template<typename T>
concept NamedService = requires { { T::serviceName } -> std::convertible_to<const char *>; };

// The service registry of one window process. Every window fills its own during start-up; nothing
// registered in one window is visible in another. Used from the UI thread only.
class ServiceRegistry {
public:
    // The registry of this process.
    static ServiceRegistry &instance();

    // Files a builder for T. The first registration of a type wins; later ones are ignored.
    template<NamedService T>
    void registerService(std::function<std::shared_ptr<T>()> builder)
    {
        registerBuilder(T::serviceName, [builder = std::move(builder)]() -> std::shared_ptr<void> {
            return builder();
        });
    }

    // Registers an object that already exists.
    template<NamedService T>
    void registerInstance(std::shared_ptr<T> instance)
    {
        registerService<T>([instance] { return instance; });
    }

    // The single instance of T, built on the first call. Throws ServiceNotFound when T was never
    // registered, and std::logic_error when its builder gave nothing.
    template<NamedService T>
    std::shared_ptr<T> of()
    {
        return std::static_pointer_cast<T>(lookup(T::serviceName));
    }

    template<NamedService T>
    bool has() const
    {
        return contains(T::serviceName);
    }

    // Forgets every entry. Only tests call this, to start a case with an empty window.
    void clearForTests();

    // The order in which services were filed and first built, for start-up diagnostics and tests.
    const std::vector<std::string> &registrationOrder() const { return m_registrationOrder; }
    const std::vector<std::string> &buildOrder() const { return m_buildOrder; }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> builder;
        std::shared_ptr<void> instance;
    };

    void registerBuilder(const std::string &name, std::function<std::shared_ptr<void>()> builder);
    std::shared_ptr<void> lookup(const std::string &name);
    bool contains(const std::string &name) const;

    std::map<std::string, Entry> m_entries;
    std::vector<std::string> m_registrationOrder;
    std::vector<std::string> m_buildOrder;
};
