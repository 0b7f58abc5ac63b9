#pragma once

#include <QString>

#include <memory>
#include <optional>

// Where the program keeps its secrets (the login token, the CDN token), away from the plain
// preferences file: the platform keychain on Windows and macOS, a user-only file elsewhere.
class SecretStore {
public:
    static constexpr const char *serviceName = "SecretStore";
    static constexpr const char *loginTokenKey = "login_token";
    static constexpr const char *cdnTokenKey = "cdn_token";

    virtual ~SecretStore() = default;

    virtual std::optional<QString> read(const QString &key) = 0;
    virtual bool write(const QString &key, const QString &value) = 0;
    // True also when there was nothing to remove.
    virtual bool remove(const QString &key) = 0;

    // The store of this platform.
    static std::shared_ptr<SecretStore> platformDefault();
};
