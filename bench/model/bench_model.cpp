// Loading and saving the largest stores of the model: a full prompt history and a geometry file.
#include "model/export_folder.h"
#include "model/prompt_manager.h"
#include "model/ps_config.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds an entry that depends only on n, so runs compare like with like. Of its 12 words, w 0 to
// 7 go to promptArr and 8 to 11 to negativePromptArr.
HistoryListItem historyEntry(int n)
{
    HistoryListItem item;
    item.time = QString::number(1700000000000LL + n);
    item.name = QStringLiteral("portrait %1").arg(n);
    for (int w = 0; w < 12; ++w) {
        PromptWordListItem word;
        // The ids repeat from entry to entry; only the key carries n.
        word.id = 1700000000000LL + w;
        word.level = w % 3;
        word.key = QStringLiteral("masterpiece word %1 of prompt %2").arg(w).arg(n);
        word.name = QStringLiteral("词 %1").arg(w);
        (w < 8 ? item.promptArr : item.negativePromptArr).append(word);
    }
    return item;
}

// A history file at the limit, written once.
QString fullHistory(const QTemporaryDir &dir)
{
    // The file lives in the caller's temporary directory, so dir must outlive every use of the
    // returned path.
    const QString path = dir.path() + QStringLiteral("/prompt_history.json");
    PromptManager history(path);
    // Appending straight to the list needs one save for the whole file, where addHistory would
    // save once per entry.
    for (int i = 0; i < PromptManager::limit; ++i)
        history.config.historyList.append(historyEntry(i));
    history.saveToFile();
    return path;
}

PSConfig geometry()
{
    PSConfig c;
    c.type = QStringLiteral("selection");
    c.sizeType = QStringLiteral("custom");
    c.padding = 6;
    c.zoom = 0.6667;
    c.canvas_zoom = 1.25;
    // The corners agree with pos_lt and pos_rb below; the fractions make the JSON carry
    // non-integers too.
    c.bounds = {10.5, 20, 1110, 1220.25};
    c.doc_size = {4000, 3000};
    c.size = {1112, 1212};
    c.size_ai = {1024, 1024};
    c.size_expend = {1024, 1112};
    c.size_expend_ori = {1024, 1112};
    c.pos_ui = {12, 40};
    c.pos_ui_size = {300, 320};
    c.pos_center = {560, 620};
    c.pos_lt = {10.5, 20};
    c.pos_rb = {1110, 1220.25};
    c.extraData = Json{{"layer", "Layer 1"}, {"ids", Json::array({3, 1, 4})}};
    return c;
}

void BM_PromptHistoryLoad100(benchmark::State &state)
{
    // Declared before history, so the directory is removed only after history is destroyed.
    QTemporaryDir dir;
    PromptManager history(fullHistory(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(history.loadFromFile(true));
}
BENCHMARK(BM_PromptHistoryLoad100);

void BM_PromptHistorySave100(benchmark::State &state)
{
    QTemporaryDir dir;
    PromptManager history(fullHistory(dir));
    // The entries were added to another PromptManager, local to fullHistory; this one reads them
    // before the timed loop.
    history.loadFromFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(history.saveToFile());
}
BENCHMARK(BM_PromptHistorySave100);

// What a generation costs the main window: reload under the lock, add, drop the oldest, save.
void BM_PromptHistoryAddAtLimit(benchmark::State &state)
{
    QTemporaryDir dir;
    PromptManager history(fullHistory(dir));
    // The file's entries are numbered from 0 to limit - 1, so starting at 1000 keeps new times and
    // names distinct while the limit is at most 1000. Building each entry counts in the time.
    int n = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(history.addHistory(historyEntry(n++)));
}
BENCHMARK(BM_PromptHistoryAddAtLimit);

void BM_PSConfigJsonRoundTrip(benchmark::State &state)
{
    const PSConfig config = geometry();
    // Each pass times all four steps: record to Json, Json to text, text to Json, Json to record.
    for (auto _ : state)
        benchmark::DoNotOptimize(PSConfig::fromJson(Json::parse(config.toJson().dump())));
}
BENCHMARK(BM_PSConfigJsonRoundTrip);

void BM_PSConfigSaveAndRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.json");
    const PSConfig config = geometry();
    for (auto _ : state) {
        // The path stays the same, so from the second pass on the save meets the previous pass's
        // file.
        ExportFolder::saveConfig(path, config);
        benchmark::DoNotOptimize(ExportFolder::getPSConfig(path));
    }
}
BENCHMARK(BM_PSConfigSaveAndRead);

} // namespace
