#include "core/event_bus.h"
#include "core/json_file.h"
#include "core/redactor.h"
#include "core/sp.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>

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

// A reply body of about `bytes` characters: one Base64 picture inside a JSON object, as an engine
// answers.
QString base64Body(qint64 bytes)
{
    QByteArray raw(bytes / 4 * 3, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    return QStringLiteral(R"({"images":[")") + QString::fromLatin1(raw.toBase64())
        + QStringLiteral(R"("],"parameters":{"steps":20},"info":"{}"})");
}

// A reply body of about `bytes` characters: a long list of records, each with a key the redactor
// hides, so its replacing path runs as often as its scanning one.
QString jsonBody(qint64 bytes)
{
    const QString record = QStringLiteral(
        R"({"id":%1,"name":"amy","prompt":"masterpiece, best quality, a cat","al_token":"tk-%1-9f8e7d","score":0.5},)");
    QString body = QStringLiteral(R"({"code":1,"data":[)");
    body.reserve(bytes + record.size() * 2);
    for (int i = 0; body.size() < bytes; ++i)
        body += record.arg(i);
    body.chop(1);
    return body + QStringLiteral("]}");
}

// The redactor over a body of range(0) MB; throughput in body characters per second, beside
// BM_MemchrFloor over the same bytes.
void BM_RedactBase64Body(benchmark::State &state)
{
    const QString body = base64Body(state.range(0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Redactor::text(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_RedactBase64Body)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedactJsonBody(benchmark::State &state)
{
    const QString body = jsonBody(state.range(0) << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Redactor::text(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_RedactJsonBody)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one memchr over the body's UTF-16 bytes, for a byte that never occurs in them.
void BM_MemchrFloor(benchmark::State &state)
{
    const QString body = base64Body(state.range(0) << 20);
    const auto size = size_t(body.size()) * sizeof(QChar);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(body.constData(), 0x01, size));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_MemchrFloor)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
