/*
 * Chooses the secret store at compile time through a platform alias; each platformDefault() call
 * makes a new store object of that type.
 */
#include "net/secret_store.h"

#if defined(Q_OS_WIN)
#include "net/win_cred_secret_store.h"
using PlatformSecretStore = WinCredSecretStore;
#elif defined(Q_OS_MACOS)
#include "net/keychain_secret_store.h"
using PlatformSecretStore = KeychainSecretStore;
#else
#include "net/file_secret_store.h"
using PlatformSecretStore = FileSecretStore;
#endif

std::shared_ptr<SecretStore> SecretStore::platformDefault()
{
    return std::make_shared<PlatformSecretStore>();
}
