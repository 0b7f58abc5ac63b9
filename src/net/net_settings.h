#pragma once

#include <QString>

// Built-in addresses and switches of the network layer. Each is a build setting; the environment
// overrides the addresses so tests and the demo reach the loopback doubles:
//   PIXVANE_LOG_URL           the usage-log service ("https://host" or "http://127.0.0.1:port")
//   PIXVANE_LOCAL_ENGINE_URL  the local-network task server the login data points the private
//                             engine at
class NetSettings {
public:
    // Scheme and host of the usage-log service, without a trailing slash.
    static QString logHost();
    // The local engine address (an http URL with port 8001 by default).
    static QString localEngineAddress();
    // Whether the "proxy_ip" preference may route requests through a proxy: never in release builds.
    static bool proxyAllowed();
    // "windows" on Windows, "mac" everywhere else (the backend knows only those two).
    static QString platformName();
};
