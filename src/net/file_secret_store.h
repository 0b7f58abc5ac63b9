#pragma once

#include "net/secret_store.h"

// Secrets in a JSON object file readable and writable by the user only (0600, in the user-only
// application-support folder). Writes go through the file's lock, so windows never drop each
// other's entries.
class FileSecretStore : public SecretStore {
public:
    // Defaults to "secrets.json" in the application-support folder.
    explicit FileSecretStore(QString path = {});

    std::optional<QString> read(const QString &key) override;
    bool write(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};
