#pragma once

// The operating system the program runs on, as far as the platform objects tell systems apart.
// A value, so that tests describe any system while running on this one.
struct SystemInfo {
    enum class Os { Windows, MacOS, Linux, Android, IOS, Other };

    Os os = Os::Other;
    // The system's major version (10 for Windows 10 and 11, 6 for Windows 7 and 8); 0 when unknown.
    int majorVersion = 0;

    static SystemInfo current();

    // The systems the program ships on as a desktop application.
    bool isDesktop() const { return os == Os::Windows || os == Os::MacOS || os == Os::Linux; }
};
