// Plays one window's part on a shared store in a process of its own, so tests can have two windows
// change "ai_cfg.json", or one engine's configuration file, at the same time; or quits while
// engines' answers are scanned.
#include "engine/ai_engine_manager.h"
#include "engine/engine_picture_io.h"
#include "engine/stable_diffusion_engine.h"
#include "net/assets_cloud_storage.h"

#include "core/error_guard.h"
#include "core/timer_service.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

// Adds `count` entries with ids <prefix><i>, making each one current, with a look-up of the current
// entry between two additions as a generating window does on focus.
QCoro::Task<bool> play(AIEngineManager &engines, QString prefix, int count)
{
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        AIEngineItemEntity entity = AIEngineItemEntity::newDefEntity(false, QStringLiteral("stable_diffusion"),
                                                                     prefix + QString::number(i));
        auto adding = engines.add(entity);
        ok = co_await adding && ok;
        auto looking = engines.getCurrent();
        co_await looking;
        // The pause leaves the lock free, so the two processes take turns.
        auto pausing = TimerService::instance().sleep(5);
        co_await pausing;
    }
    co_return ok;
}

// Saves `count` settings entries named <prefix><i> (steps i + 1) into the configuration file of the
// Stable Diffusion engine `id`, one save each, as a settings window does on every close.
QCoro::Task<bool> saveSettings(QString usrPath, QString id, QString prefix, int count)
{
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(false, QStringLiteral("stable_diffusion"), id);
    StableDiffusionEngine engine(entry, AIEngineContext{usrPath, std::make_shared<AssetsCloudStorage>(), nullptr});
    auto loading = engine.loadConfig();
    co_await loading;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        StableDiffusionAdvanceCfg settings = StableDiffusionAdvanceCfg::defCfg();
        settings.sampling_step = i + 1;
        engine.getConfig()->advanceds[(prefix + QString::number(i)).toStdString()] = settings;
        auto saving = engine.flushConfig();
        ok = co_await saving && ok;
        auto pausing = TimerService::instance().sleep(5);
        co_await pausing;
    }
    co_return ok;
}

// One scan of `answer` for its picture, counted once it ends.
QCoro::Task<> countedScan(QByteArray answer, int *ended, int *found)
{
    auto scanning = EnginePictureIO::pictureOfAnswer(std::move(answer), QStringLiteral("images"), false, {});
    const auto picture = co_await scanning;
    ++*ended;
    if (picture)
        ++*found;
}

// Starts scans of a long answer on the readers' pool, far more than it has threads (minutes of
// scanning), says "scanning", and quits while they run. The answer's picture is all escaped
// quotes: the scan stops at every second byte.
int quitWhileScanning(QCoreApplication &app)
{
    QByteArray answer = R"({"images":[")" + QByteArray(R"(\")").repeated(32 << 20) + R"("]})";
    const int count = 512 * QThread::idealThreadCount();
    int ended = 0;
    int found = 0;
    std::vector<QCoro::Task<>> scans;
    for (int i = 0; i < count; ++i)
        scans.push_back(countedScan(answer, &ended, &found));
    answer = QByteArray();
    std::printf("scanning\n");
    std::fflush(stdout);
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // Every scan ends, cancelled by the quit, with no picture.
    while (ended < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return found == 0 ? code : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--answer-quit"))
        return quitWhileScanning(app);
    const bool engineConfig = args.size() == 6 && args[1] == QLatin1String("--engine-config");
    if (args.size() != 4 && !engineConfig) {
        std::fprintf(stderr, "usage: engine_test_helper <ai_cfg.json> <id prefix digits> <count>\n"
                             "       engine_test_helper --engine-config <user folder> <engine id> <name prefix> <count>\n"
                             "       engine_test_helper --answer-quit\n");
        return 2;
    }
    AIEngineManager engines(engineConfig ? QString() : args[1]);
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        ErrorGuard::spawn("engine_test_helper", [&]() -> QCoro::Task<> {
            auto playing = engineConfig ? saveSettings(args[2], args[3], args[4], args[5].toInt())
                                        : play(engines, args[2], args[3].toInt());
            exitCode = (co_await playing) ? 0 : 1;
            QCoreApplication::quit();
        });
    });
    app.exec();
    return exitCode;
}
