#include "core/event_bus.h"
#include "core/json_file.h"
#include "core/json_reader.h"
#include "hash_collisions.h"
#include "core/redactor.h"
#include "core/sp.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// An object of range(0) members read as an answer is, its keys ordinary (range(1) = 0) or made to
// share one std::hash value (1). A table of the keys' std::hash values walks every earlier key of
// the one value on each member: seconds at fifty thousand, hours at a million. "comparisons" is
// that walk's count of comparisons.
void BM_JsonReadObjectKeys(benchmark::State &state)
{
    const auto members = std::size_t(state.range(0));
    const bool colliding = state.range(1) != 0;
    static std::map<std::pair<std::size_t, bool>, QByteArray> texts;
    QByteArray &text = texts[{members, colliding}];
    if (text.isEmpty()) {
        std::vector<std::string> keys = colliding ? HashCollisions::keys(members) : std::vector<std::string>();
        for (std::size_t i = 0; !colliding && i < members; ++i)
            keys.push_back("key-" + std::to_string(i * 7919 % 1000003) + "-abcdef");
        text = "{";
        for (std::size_t i = 0; i < members; ++i)
            text += "\"" + QByteArray::fromStdString(keys[i]) + "\":" + QByteArray::number(qulonglong(i)) + ",";
        text.back() = '}';
    }
    // As an answer under the default cap of 512 MB is read (a million members are past the values
    // of an answer by one, the object itself).
    const JsonReader::Limits limits{JsonReader::maxDepth, (qint64(512) << 20) + JsonReader::textHeadroom, 0};
    qint64 comparisons = 0;
    for (auto _ : state) {
        const JsonReader::Reading reading = JsonReader::read(text, limits);
        if (reading.value.size() != members)
            state.SkipWithError(("the object was not read whole: " + reading.error.toStdString()).c_str());
        comparisons = reading.keyComparisons;
    }
    state.counters["comparisons"] = double(comparisons);
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_JsonReadObjectKeys)
    ->ArgsProduct({{12000, 50000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
