// demo_seed --sd-host URL [--logged-out] [--cloud]
//   Prepares the data folder of PIXVANE_DATA_DIR for the demo, as a designer's earlier session would
//   have left it: the backend double's demo account logged in (its token in the secret store, its
//   user record in the preferences), and an engine list whose current engine is the Stable
//   Diffusion service at URL, after the cloud trial engine the program adds on its own.
//   With --logged-out nobody is logged in (a login left in the folder is signed out), so the
//   program opens at its login screen. With --cloud the cloud trial engine is the current one (the
//   Stable Diffusion service stays in the list), so generations take the backend's task road.
//   The engine's settings file points it at URL as well. Prints the demo account.
#include "backend_double.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/sp.h"
#include "core/string_extensions.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_engine_manager.h"
#include "engine/stable_diffusion_conn_cfg.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "net/account_manager.h"
#include "net/secret_store.h"
#include "net/user_info.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

// The engine takes its address from its own settings file: without one it would try the web
// service's default port, whatever the list says. What the file holds besides stays.
bool pointEngineFileAt(const QString &usr, const AIEngineItemEntity &entry, const QString &sdHost)
{
    const std::optional<QString> name = entry.cfgFileName();
    if (!name)
        return false;
    const QString path = usr + QLatin1Char('/') + *name;
    StableDiffusionGlobalCfg settings = StableDiffusionGlobalCfg::defCfg();
    const JsonFile::ReadResult stored = JsonFile::read(path);
    if (stored.status == JsonFile::ReadStatus::Ok) {
        try {
            settings = StableDiffusionGlobalCfg::fromJson(stored.value);
        } catch (const std::exception &) {
            settings = StableDiffusionGlobalCfg::defCfg();
        }
    }
    settings.stableDiffusion.host = sdHost;
    return JsonFile::writeAtomic(path, QByteArray::fromStdString(settings.toJson().dump()));
}

QCoro::Task<bool> seedEngines(QString sdHost, bool cloud)
{
    const QString usr = StringExtensions::getNativePath(QStringLiteral("Usr"));
    QDir().mkpath(usr);
    AIEngineManager engines(AIEngineManager::filePathIn(usr));
    if (!co_await engines.createTrialEngine() && engines.list().isEmpty())
        co_return false;
    bool listed = false;
    for (const AIEngineItemEntity &entry : engines.list()) {
        if (entry.stableDiffusionCfg && entry.stableDiffusionCfg->host == sdHost && entry.engine == QLatin1String("stable_diffusion")) {
            if ((!co_await engines.use(entry) && !entry.curUse) || !pointEngineFileAt(usr, entry, sdHost))
                co_return false;
            listed = true;
            break;
        }
    }
    if (!listed) {
        AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true);
        entry.nickname = QStringLiteral("Demo SD");
        entry.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(sdHost);
        if (!co_await engines.add(entry) || !pointEngineFileAt(usr, entry, sdHost))
            co_return false;
    }
    if (!cloud)
        co_return true;
    for (const AIEngineItemEntity &entry : engines.list()) {
        if (entry.id == QLatin1String(AIEngineItemEntity::trialId))
            co_return co_await engines.use(entry) || entry.curUse;
    }
    co_return false;
}

QCoro::Task<> seedThenQuit(QString sdHost, bool cloud, bool *seeded)
{
    *seeded = co_await seedEngines(std::move(sdHost), cloud);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("sd-host"), QStringLiteral("the Stable Diffusion service"), QStringLiteral("url")});
    parser.addOption({QStringLiteral("logged-out"), QStringLiteral("leave nobody logged in")});
    parser.addOption({QStringLiteral("cloud"), QStringLiteral("the cloud trial engine as the current engine")});
    parser.addHelpOption();
    parser.process(app);
    if (qEnvironmentVariableIsEmpty("PIXVANE_DATA_DIR") || !parser.isSet(QStringLiteral("sd-host"))) {
        std::fprintf(stderr, "usage: PIXVANE_DATA_DIR=<folder> demo_seed --sd-host <url>\n");
        return 2;
    }

    const BackendDouble::User user = BackendDouble::demoUser();
    const bool loggedOut = parser.isSet(QStringLiteral("logged-out"));
    SP::init();
    AccountManager account(SecretStore::platformDefault(), nullptr);
    if (loggedOut)
        account.signOut();
    else
        account.saveUserInfo(UserInfo{user.token, user.uuid, user.inviteCode, user.createTime});

    bool seeded = false;
    QTimer::singleShot(0, &app, [&] { seedThenQuit(parser.value(QStringLiteral("sd-host")), parser.isSet(QStringLiteral("cloud")), &seeded); });
    app.exec();
    SP::closeForTests();
    if (!seeded) {
        std::fprintf(stderr, "the engine list could not be written\n");
        return 1;
    }
    std::fprintf(stdout, "Demo account: %s (password %s), %s\n", qPrintable(user.account), qPrintable(user.password),
                 loggedOut ? "log in with it on the login screen" : "logged in");
    return 0;
}
