// Plays one window's part on the shared engine list in a process of its own, so tests can have
// two windows change "ai_cfg.json" at the same time.
#include "engine/ai_engine_manager.h"

#include "core/error_guard.h"
#include "core/timer_service.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: engine_test_helper <ai_cfg.json> <id prefix digits> <count>\n");
        return 2;
    }
    AIEngineManager engines(args[1]);
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        ErrorGuard::spawn("engine_test_helper", [&]() -> QCoro::Task<> {
            auto playing = play(engines, args[2], args[3].toInt());
            exitCode = (co_await playing) ? 0 : 1;
            QCoreApplication::quit();
        });
    });
    app.exec();
    return exitCode;
}
