#pragma once

#include "net/secret_store.h"

// Secrets in the Windows Credential Manager: one generic credential per key, named
// "Pixvane/<key>", kept for the current user on this machine.
class WinCredSecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
};
