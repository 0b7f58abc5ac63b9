#include "core/constants.h"

#include <optional>

#ifndef PIXVANE_DOMAIN_RELEASE
#define PIXVANE_DOMAIN_RELEASE "https://api.pixvane.com/"
#endif
#ifndef PIXVANE_DOMAIN_DEBUG
#define PIXVANE_DOMAIN_DEBUG "https://test-api.pixvane.com/"
#endif
#ifndef PIXVANE_CDN_BASE
#define PIXVANE_CDN_BASE "https://cdn.pixvane.com/pixvane/"
#endif
#ifndef PIXVANE_WEB_RELEASE
#define PIXVANE_WEB_RELEASE "https://www.pixvane.com"
#endif
#ifndef PIXVANE_WEB_DEBUG
#define PIXVANE_WEB_DEBUG "https://test-www.pixvane.com"
#endif

QString Constants::cdnDomain;
QString Constants::privateHost;

namespace {

std::optional<bool> debugEnvOverride;
std::optional<bool> releaseOverride;
std::optional<bool> logConsoleOverride;

QString envOr(const char *name, const char *builtIn)
{
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

int portFromEnv(const char *name, int builtIn)
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    return ok && port >= 0 && port < 65536 ? port : builtIn;
}

} // namespace

bool Constants::debugEnv()
{
    if (debugEnvOverride)
        return *debugEnvOverride;
#ifdef PIXVANE_DEBUG_ENV
    return true;
#else
    return false;
#endif
}

bool Constants::logConsole()
{
    if (logConsoleOverride)
        return *logConsoleOverride;
#ifdef PIXVANE_LOG_CONSOLE
    return true;
#else
    return false;
#endif
}

bool Constants::isReleaseMode()
{
    if (releaseOverride)
        return *releaseOverride;
#ifdef PIXVANE_RELEASE
    return true;
#else
    return false;
#endif
}

QString Constants::domainRelease()
{
    return envOr("PIXVANE_BACKEND_URL", PIXVANE_DOMAIN_RELEASE);
}

QString Constants::domainDebug()
{
    return envOr("PIXVANE_BACKEND_URL", PIXVANE_DOMAIN_DEBUG);
}

QString Constants::backendHost()
{
    return debugEnv() ? domainDebug() : domainRelease();
}

QString Constants::qiniuDomain()
{
    return envOr("PIXVANE_CDN_URL", PIXVANE_CDN_BASE);
}

QString Constants::webUrl()
{
    return debugEnv() ? envOr("PIXVANE_WEB_URL", PIXVANE_WEB_DEBUG) : envOr("PIXVANE_WEB_URL", PIXVANE_WEB_RELEASE);
}

int Constants::psPort()
{
    return portFromEnv("PIXVANE_PS_PORT", 61201);
}

int Constants::eventPort()
{
    return portFromEnv("PIXVANE_EVENT_PORT", 61203);
}

void Constants::setDebugEnvForTests(bool on)
{
    debugEnvOverride = on;
}

void Constants::setReleaseModeForTests(bool on)
{
    releaseOverride = on;
}

void Constants::setLogConsoleForTests(bool on)
{
    logConsoleOverride = on;
}

void Constants::resetForTests()
{
    debugEnvOverride.reset();
    releaseOverride.reset();
    logConsoleOverride.reset();
    cdnDomain.clear();
    privateHost.clear();
}
