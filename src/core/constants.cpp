/*
 * Answers which build this is and which addresses and ports it uses. A build switch takes its test
 * override first, then the compile flag; an address or port takes its environment variable first,
 * then the compiled default. The environment is read again at each call, while overrides and the
 * web host source are shared by the whole process and last until replaced or reset. Page links are
 * built on webHost(), which such a source can redirect.
 */
#include "core/constants.h"

#include "core/timer_service.h"

#include <algorithm>
#include <optional>

#ifndef PIXVANE_DOMAIN_RELEASE
// Used only when the build defines no value of its own; the same holds for the defaults below.
#define PIXVANE_DOMAIN_RELEASE "https://api.pixvane.com/"
#endif
#ifndef PIXVANE_DOMAIN_DEBUG
#define PIXVANE_DOMAIN_DEBUG "https://test-api.pixvane.com/"
#endif
#ifndef PIXVANE_CDN_BASE
#define PIXVANE_CDN_BASE "https://cdn.pixvane.com/pixvane/"
#endif
#ifndef PIXVANE_EXPAND_TUTORIAL
#define PIXVANE_EXPAND_TUTORIAL "https://www.pixvane.com/tutorials/expand"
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

// An empty override means the compile flag decides; one holding false is still an override.
std::optional<bool> debugEnvOverride;
std::optional<bool> releaseOverride;
std::optional<bool> logConsoleOverride;
std::optional<bool> floatingBallOverride;
// Two levels, because "no account" can itself be forced: outer empty means no override, outer set
// with the inner empty means an override to none.
std::optional<std::optional<Constants::TestAccount>> testAccountOverride;
std::function<QString()> webHostSource;
qint64 lastStamp = 0;

// The time in milliseconds, later than every stamp given before, so two links read in the same
// millisecond still differ.
QString freshStamp()
{
    // With the clock at 1000 for two calls this gives 1000, then 1001; if the clock then falls
    // back to 900, the next is 1002.
    lastStamp = std::max(TimerService::instance().nowMs(), lastStamp + 1);
    return QString::number(lastStamp);
}

QString envOr(const char *name, const char *builtIn)
{
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    // A variable that is set but empty counts as unset.
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

int portFromEnv(const char *name, int builtIn)
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    // `ok` is false for an unset variable or one that is no number. 0 and 65535 are accepted;
    // 65536 and -1 give the built-in port.
    return ok && port >= 0 && port < 65536 ? port : builtIn;
}

} // namespace

bool Constants::debugEnv()
{
    if (debugEnvOverride)
        return *debugEnvOverride;
#ifdef PIXVANE_DEBUG_ENV
    // Being defined is what counts, not the value: a flag defined as 0 also gives true.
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

bool Constants::floatingBall()
{
    if (floatingBallOverride)
        return *floatingBallOverride;
#ifdef PIXVANE_FLOATING_BALL
    return true;
#else
    return false;
#endif
}

std::optional<Constants::TestAccount> Constants::testAccount()
{
    if (testAccountOverride)
        return isReleaseMode() ? std::nullopt : *testAccountOverride;
#if defined(PIXVANE_TEST_ACCOUNT) && defined(PIXVANE_TEST_PASSWORD)
    const TestAccount built{QStringLiteral(PIXVANE_TEST_ACCOUNT), QStringLiteral(PIXVANE_TEST_PASSWORD)};
    // Both macros must be defined, but only an empty account name counts as none; an empty
    // password is passed on.
    if (!isReleaseMode() && !built.account.isEmpty())
        return built;
#endif
    return std::nullopt;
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
    // With PIXVANE_BACKEND_URL set both branches give the same address, and the debug switch
    // changes nothing here.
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

QString Constants::expandTutorial()
{
    return envOr("PIXVANE_EXPAND_TUTORIAL_URL", PIXVANE_EXPAND_TUTORIAL);
}

QString Constants::webHost()
{
    // Asked afresh at each call; whatever the source returns is used as it is, with no fallback to
    // webUrl() when it is empty.
    return webHostSource ? webHostSource() : webUrl();
}

void Constants::setWebHostSource(std::function<QString()> source)
{
    // An empty function removes the source, and webHost() goes back to webUrl().
    webHostSource = std::move(source);
}

QString Constants::registerPage()
{
    return webHost() + QStringLiteral("/index.html?v=") + freshStamp();
}

QString Constants::forgetPassword()
{
    return webHost() + QStringLiteral("/index.html?scheme=forgetPassword&v=") + freshStamp();
}

QString Constants::aboutUs()
{
    return webHost() + QStringLiteral("/index.html?v=") + freshStamp();
}

QString Constants::invitation()
{
    // The page follows the site with one "/": the built-in site address has none at its end,
    // and gluing the page straight on would make a link to another host.
    QString site = webHost();
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    // Ends at "sfrom=" with no value, and carries no stamp, so repeated calls give the same link
    // while the host stays the same.
    return site + QStringLiteral("index.html?sfrom=");
}

int Constants::psPort()
{
    return portFromEnv("PIXVANE_PS_PORT", 61201);
}

int Constants::eventPort()
{
    return portFromEnv(eventPortVariable, 61203);
}

void Constants::setDebugEnvForTests(bool on)
{
    // Passing false forces the switch off rather than lifting the override; resetForTests() does
    // that.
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

void Constants::setFloatingBallForTests(bool on)
{
    floatingBallOverride = on;
}

void Constants::setTestAccountForTests(std::optional<TestAccount> account)
{
    // An empty `account` still sets the outer level, so testAccount() then gives none even where
    // the build has one.
    testAccountOverride = std::move(account);
}

void Constants::resetForTests()
{
    // `lastStamp` is not among the values reset, so stamps go on rising from one test to the next.
    debugEnvOverride.reset();
    releaseOverride.reset();
    logConsoleOverride.reset();
    floatingBallOverride.reset();
    testAccountOverride.reset();
    webHostSource = nullptr;
    cdnDomain.clear();
    privateHost.clear();
}
