/*
 * Keeps secrets as string members of one JSON object. Each call goes back to the file, so no
 * secret is cached in the object.
 */
#include "net/file_secret_store.h"

#include "core/app_paths.h"
#include "core/json_file.h"

FileSecretStore::FileSecretStore(QString path)
    : m_path(path.isEmpty() ? AppPaths::applicationSupportDir() + QStringLiteral("/secrets.json") : std::move(path))
{
}

std::optional<QString> FileSecretStore::read(const QString &key)
{
    const JsonFile::ReadResult result = JsonFile::read(m_path);
    // A failed read and a file whose top level is no object both give the same answer as a missing
    // key.
    if (result.status != JsonFile::ReadStatus::Ok || !result.value.is_object())
        return std::nullopt;
    const auto it = result.value.find(key.toStdString());
    if (it == result.value.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool FileSecretStore::write(const QString &key, const QString &value)
{
    return JsonFile::update(m_path, [&](Json &object) { object[key.toStdString()] = value.toStdString(); });
}

bool FileSecretStore::remove(const QString &key)
{
    // Removing an absent key succeeds without rewriting the file.
    if (!read(key))
        return true;
    return JsonFile::update(m_path, [&](Json &object) { object.erase(key.toStdString()); });
}
