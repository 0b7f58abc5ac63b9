/*
 * Reads, writes and deletes generic passwords in the macOS keychain. Each operation turns its key
 * into an account string, builds the same base query from it and adds what its own call needs.
 * Nothing is held between calls: Core Foundation references are released as their owners leave
 * scope.
 */
#include "net/keychain_secret_store.h"

#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>

namespace {

// Owns one Core Foundation reference.
template<typename T>
struct CfRef {
    T ref = nullptr;
    explicit CfRef(T value) : ref(value) {}
    ~CfRef()
    {
        // CFRelease crashes on null, so an empty holder skips it.
        if (ref)
            CFRelease(ref);
    }
    // A copy would release the same reference a second time.
    CfRef(const CfRef &) = delete;
    CfRef &operator=(const CfRef &) = delete;
};

CFStringRef cfString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(utf8.constData()),
                                   utf8.size(), kCFStringEncodingUTF8, false);
}

// The query naming one key's item.
CFMutableDictionaryRef itemQuery(CFStringRef account)
{
    // The type callbacks make the dictionary retain what is put in it. The caller owns the
    // returned query.
    CFMutableDictionaryRef query = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(query, kSecClass, kSecClassGenericPassword);
    CFDictionarySetValue(query, kSecAttrService, CFSTR("Pixvane"));
    CFDictionarySetValue(query, kSecAttrAccount, account);
    return query;
}

} // namespace

std::optional<QString> KeychainSecretStore::read(const QString &key)
{
    CfRef<CFStringRef> account(cfString(key));
    CfRef<CFMutableDictionaryRef> query(itemQuery(account.ref));
    CFDictionarySetValue(query.ref, kSecReturnData, kCFBooleanTrue);
    CFDictionarySetValue(query.ref, kSecMatchLimit, kSecMatchLimitOne);
    CFTypeRef result = nullptr;
    // An absent item and a failed lookup both read as no value.
    if (SecItemCopyMatching(query.ref, &result) != errSecSuccess || !result)
        return std::nullopt;
    // The copied result comes with a reference of its own, which must be released here.
    CfRef<CFDataRef> data(static_cast<CFDataRef>(result));
    return QString::fromUtf8(reinterpret_cast<const char *>(CFDataGetBytePtr(data.ref)),
                             int(CFDataGetLength(data.ref)));
}

bool KeychainSecretStore::write(const QString &key, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    CfRef<CFStringRef> account(cfString(key));
    CfRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(utf8.constData()),
                                       utf8.size()));
    CfRef<CFMutableDictionaryRef> query(itemQuery(account.ref));
    CfRef<CFMutableDictionaryRef> update(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(update.ref, kSecValueData, data.ref);
    // Updating comes first because SecItemAdd refuses an item that already exists.
    const OSStatus updated = SecItemUpdate(query.ref, update.ref);
    if (updated == errSecSuccess)
        return true;
    if (updated != errSecItemNotFound)
        return false;
    // The query now serves as the new item's attributes, so it needs the value too.
    CFDictionarySetValue(query.ref, kSecValueData, data.ref);
    // Set only on creation; an update leaves the item's accessibility as it is.
    CFDictionarySetValue(query.ref, kSecAttrAccessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    return SecItemAdd(query.ref, nullptr) == errSecSuccess;
}

bool KeychainSecretStore::remove(const QString &key)
{
    CfRef<CFStringRef> account(cfString(key));
    CfRef<CFMutableDictionaryRef> query(itemQuery(account.ref));
    const OSStatus status = SecItemDelete(query.ref);
    // A key that was never stored counts as removed.
    return status == errSecSuccess || status == errSecItemNotFound;
}
