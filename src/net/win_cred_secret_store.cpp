/*
 * Stores secrets as generic Windows credentials, with the value held as UTF-8 bytes. Reading,
 * writing and removing build the entry's name through one helper, so the same key reaches the same
 * entry.
 */
#include "net/win_cred_secret_store.h"

#include <windows.h>
#include <wincred.h>

#include <string>

namespace {

std::wstring targetName(const QString &key)
{
    return (QStringLiteral("Pixvane/") + key).toStdWString();
}

} // namespace

std::optional<QString> WinCredSecretStore::read(const QString &key)
{
    const std::wstring target = targetName(key);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    const QByteArray blob(reinterpret_cast<const char *>(credential->CredentialBlob),
                          int(credential->CredentialBlobSize));
    // The bytes were copied above, so the buffer CredReadW allocated can be released here.
    CredFree(credential);
    return QString::fromUtf8(blob);
}

bool WinCredSecretStore::write(const QString &key, const QString &value)
{
    // The credential below points into target and blob, so both must live until CredWriteW
    // returns.
    std::wstring target = targetName(key);
    QByteArray blob = value.toUtf8();
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) != FALSE;
}

bool WinCredSecretStore::remove(const QString &key)
{
    const std::wstring target = targetName(key);
    // A missing entry counts as removed.
    return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND;
}
