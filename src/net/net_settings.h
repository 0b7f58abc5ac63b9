#pragma once

#include <QString>

namespace JsonReader {
struct Limits;
}

// Built-in addresses and switches of the network layer. Each is a build setting; the environment
// overrides the addresses so tests and the demo reach the loopback doubles:
//   PIXVANE_LOG_URL           the usage-log service ("https://host" or "http://127.0.0.1:port")
//   PIXVANE_LOCAL_ENGINE_URL  the local-network task server the login data points the private
//                             engine at
//   PIXVANE_MAX_REPLY_MB      the largest API reply the client reads
//   PIXVANE_MAX_DOWNLOAD_MB   the largest file a download writes
//   PIXVANE_EXTRA_CA_FILE     development builds: PEM certificates trusted besides the system's
class NetSettings {
public:
    // Scheme and host of the usage-log service, without a trailing slash.
    static QString logHost();
    // The local engine address (an http URL with port 8001 by default).
    static QString localEngineAddress();
    // The largest API reply body the HTTP client reads, in bytes; a larger one fails as a bad answer.
    // The default (512 MB) holds an engine's answer with its largest pictures: an 8192 x 8192 RGBA
    // picture is 256 MB raw, so even a PNG that does not compress stays under it in Base64. A
    // bound is what matters: without one an endless answer grows until the window dies. Downloads
    // go to disk as they arrive and have a limit of their own.
    static qint64 maxReplyBytes();
    // What an answer may cost besides its body: the values read out of it, a text made of it. A
    // JSON answer of many tiny values would otherwise swell twenty times its size.
    static constexpr qint64 answerHeadroom = qint64(64) << 20;
    // The memory left for what is made of an answer under `cap` while `held` bytes of it are kept:
    // the cap and the headroom less what is held, never below 1.
    static qint64 answerRoom(qint64 cap, qint64 held);
    // The most values a JSON answer may hold: a thousand times what any peer's answer holds (a
    // model list, a page of prompt words). The window's thread walks every value of an answer,
    // and lets go of them at its end: a few million take it seconds.
    static constexpr qint64 answerValues = 1000000;
    // The limits of reading a JSON answer under `cap` while `held` bytes of it are kept.
    static JsonReader::Limits answerLimits(qint64 cap, qint64 held);
    // The largest file a download writes, in bytes; a larger one fails as a bad answer and leaves
    // the earlier file. The default (4 GB) is many times the largest file the program fetches (its
    // installer, some hundreds of MB), and it still ends an answer without end before it fills
    // the disk: one wrote 6 GB in 17 s.
    static qint64 maxDownloadBytes();
    // Whether the "proxy_ip" preference may route requests through a proxy: never in release builds.
    static bool proxyAllowed();
    // In a build that is not a release build, adds the certificates of the file that
    // PIXVANE_EXTRA_CA_FILE names to the authorities every connection trusts, so the demo's https
    // doubles are reached as real servers are. Release builds trust the system's alone.
    static void trustDevelopmentAuthorities();
    // "windows" on Windows, "mac" everywhere else (the backend knows only those two).
    static QString platformName();
};
