// The record strip of the art fusion window's style browser with a full fusion history: 50
// results of 4096 x 4096 px. Each tile decodes its picture at the tile's own size (82 design
// units), so the strip holds a few hundred kB where whole pictures would hold 64 MB each.
//   build/bench/fusion/bench_fusion [--benchmark_counters_tabular=true]
// peak_MB is the rise of the resident high-water mark while the browser is built and every tile's
// picture arrives (the kernel's VmHWM, reset before); held_MB what stays resident afterwards;
// whole_MB what the 50 pictures would take decoded whole. PIXVANE_BENCH_SMOKE=1 uses 1024 px.
#include "bench_main.h"
#include "bench_memory.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_panel_manager.h"
#include "fusion/art_merge_bloc.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_picture.h"
#include "fusion/more_style_panel.h"
#include "model/image_list_item.h"
#include "toolwin/i_ai_tool_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int historySize = 50;

// Stands in for the real dialogs so that nothing opens or waits for a click during the
// measurement; a question about cancelling is answered with no at once.
struct QuietDialogs : IAIToolDialogs {
    void toast(const QString &) override {}
    void centerToast(const QString &) override {}
    void showAIFailDialog() override {}
    void showNoControlNetDialog() override {}
    void showUploadFailDialog() override {}
    QCoro::Task<bool> askCancelGeneration() override { co_return false; }
    void dismissCancelQuestion() override {}
};

// Turns the event loop by hand until done() holds or limitMs has passed. It returns the same way
// in both cases, so a caller that must know which it was has to test the condition again. done()
// runs between turns, on this thread.
void settleUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void BM_RecordStripOfFullHistory(benchmark::State &state)
{
    // An unset or non-numeric variable reads as 0 and gives the full size.
    const int side = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") ? 1024 : 4096;
    QTemporaryDir folder;
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    bool loaded = false;
    // The coroutine sets a flag on this function's stack, and the loop below keeps that stack
    // alive and delivers the events the loading may wait for.
    ErrorGuard::spawn("bench texts", [&]() -> QCoro::Task<> {
        auto loading = texts->LoadLangCfg();
        co_await loading;
        loaded = true;
    });
    settleUntil([&] { return loaded; }, 10000);

    // One result picture, copied into each record's folder as a generation leaves it.
    QImage picture(side, side, QImage::Format_RGB32);
    // A gradient in red and green: at side 4096 the last column gives 4095 * 255 / 4096 = 254, so
    // the values stay within a byte.
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 255 / side, y * 255 / side, 128);
    }
    const QString original = folder.filePath(QStringLiteral("result.png"));
    picture.save(original);
    // Frees the 64 MB buffer before anything is measured.
    picture = QImage();
    ArtStyleManager::Collaborators with;
    // The path is read through a reference to folder, which is declared before styles and so
    // outlives it.
    with.historyPath = [&folder] { return ArtStyleManager::filePathIn(folder.path()); };
    auto styles = std::make_shared<ArtStyleManager>(std::move(with));
    for (int i = 0; i < historySize; ++i) {
        ImageListItem item;
        // Each record gets its own pid, and through it its own folder. The LL is needed because
        // the number does not fit in 32 bits.
        item.pid = QString::number(1700000000000LL + i);
        item.params.pid = item.pid;
        item.params.outputFolder = folder.path() + QLatin1Char('/') + item.pid + QLatin1Char('/');
        item.params.ai_file_name = QStringLiteral("ai.png");
        QDir().mkpath(item.params.outputFolder);
        // QFile::copy creates no folders, hence the mkpath before it.
        QFile::copy(original, item.aiImg());
        styles->insertHistory(item);
    }

    auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, AIPanelManager::JsxSender{});
    // At 4096 px one picture is 65536 kB, so fifty make 3276800 kB, shown as 3200 MB.
    const qint64 wholeKb = qint64(side) * side * 4 / 1024 * historySize;
    for (auto _ : state) {
        std::unique_ptr<QWidget> window;
        std::unique_ptr<ArtMergeBloc> bloc;
        // Hands freed heap pages back to the kernel, so that leftovers of the setup neither raise
        // the baseline nor get reused unseen.
        malloc_trim(0);
        const qint64 before = BenchMemory::statusKb("VmRSS");
        // window and bloc are declared outside the lambda so that they survive it and can be
        // counted in held_MB.
        const qint64 riseKb = BenchMemory::peakRiseKb([&] {
            ArtMergeBloc::Collaborators c;
            c.cycle.holder = holder;
            c.cycle.dialogs = std::make_shared<QuietDialogs>();
            c.styles = styles;
            bloc = std::make_unique<ArtMergeBloc>(ArtMergeBloc::stateFrom(std::nullopt), std::move(c));
            window = std::make_unique<QWidget>();
            window->resize(1017, 150);
            MoreStylePanel::Parts parts;
            parts.browser.styles = styles;
            parts.browser.holder = holder;
            parts.texts = texts;
            // The parent window owns the panel, so the raw pointer is valid until window.reset().
            auto *panel = new MoreStylePanel(*bloc, parts, std::nullopt, window.get());
            panel->resize(window->size());
            window->show();
            panel->bloc().add(ChangePanelEvent{1});
            settleUntil(
                [panel] {
                    // The tiles are looked up again on each turn, as they may appear late; one
                    // missing tile or null picture keeps the wait going.
                    const QList<QWidget *> tiles = panel->historyTiles();
                    if (tiles.size() != historySize)
                        return false;
                    for (QWidget *tile : tiles) {
                        const auto *shown = tile->findChild<FusionPicture *>();
                        if (!shown || shown->picture().isNull())
                            return false;
                    }
                    return true;
                },
                120000);
        });
        malloc_trim(0);
        const qint64 held = BenchMemory::statusKb("VmRSS") - before;
        int decoded = 0;
        qint64 tileBytes = 0;
        // Looks through the whole window, not just the history tiles. If the wait ran out, the
        // count shows how many pictures had arrived.
        for (const FusionPicture *shown : window->findChildren<FusionPicture *>()) {
            if (!shown->picture().isNull()) {
                ++decoded;
                tileBytes += shown->picture().sizeInBytes();
            }
        }
        state.counters["tiles"] = decoded;
        state.counters["tile_pixels_KB"] = double(tileBytes) / 1024;
        state.counters["peak_MB"] = double(riseKb) / 1024;
        state.counters["held_MB"] = double(held) / 1024;
        state.counters["whole_MB"] = double(wholeKb) / 1024;
        // The panel was built on a reference to *bloc, so the window must go first.
        window.reset();
        bloc.reset();
        QCoreApplication::processEvents();
    }
}

} // namespace

// One pass is enough: the counters are assigned, not summed, so further passes would only
// overwrite them.
BENCHMARK(BM_RecordStripOfFullHistory)->Unit(benchmark::kMillisecond)->Iterations(1);
