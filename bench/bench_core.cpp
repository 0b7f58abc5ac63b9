#include "core/event_bus.h"
#include "core/json_file.h"
#include "core/redactor.h"
#include "core/sp.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_BusPostAndDeliver(benchmark::State &state)
{
    struct Tick {
        int n;
    };
    int seen = 0;
    auto sub = registerGlobalEvent<Tick>([&](const Tick &t) { seen += t.n; });
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            sendEvent(Tick{1});
        QCoreApplication::processEvents();
    }
    sub.cancel();
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_BusPostAndDeliver);

void BM_PreferencesSet(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("PIXVANE_DATA_DIR", dir.path().toLocal8Bit());
    SP::closeForTests();
    SP::init();
    for (int i = 0; i < 40; ++i)
        SP::set(QStringLiteral("key%1").arg(i), QStringLiteral("value %1").arg(i));
    int n = 0;
    for (auto _ : state)
        SP::set(QStringLiteral("last_width_height"), QStringLiteral("%1_512").arg(n++));
}
BENCHMARK(BM_PreferencesSet);

void BM_JsonFileAtomicWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    Json list = Json::array();
    for (int i = 0; i < 100; ++i)
        list.push_back({{"id", i}, {"prompt", "masterpiece, best quality, a cat on a sofa"}});
    const QByteArray bytes = QByteArray::fromStdString(Json{{"list", list}}.dump());
    for (auto _ : state)
        JsonFile::writeAtomic(dir.path() + "/store.json", bytes);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_JsonFileAtomicWrite);

void BM_RedactLogLine(benchmark::State &state)
{
    const QString line = QStringLiteral(R"(POST api/user/login {"token":"abc123456","account":"amy","lang":"zh_CN","version":"1.0.0"})");
    for (auto _ : state)
        benchmark::DoNotOptimize(Redactor::text(line));
}
BENCHMARK(BM_RedactLogLine);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
