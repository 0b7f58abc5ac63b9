#pragma once

#include "net/secret_store.h"

// Secrets in the user's macOS keychain: generic passwords of the service "Pixvane", one account
// per key.
class KeychainSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
};
