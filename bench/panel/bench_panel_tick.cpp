// The generation panel's work on one progress tick: the state the logic emits every second while
// a generation runs, the view's update and the repaint of the window, with no results beside a
// hundred of them (the grid shows every result of the window's lifetime).
//   build/bench/panel/bench_panel
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_panel_manager.h"
#include "panel/generation_panel_services.h"
#include "panel/index_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_ProgressTick(benchmark::State &state)
{
    const int results = static_cast<int>(state.range(0));
    // 0: what the tick marks dirty is painted (the button, the strip), as the window does;
    // 1: the whole visible panel is painted again, the bound for a tick that touches everything.
    const bool wholePanel = state.range(1) != 0;
    QTemporaryDir folder;
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    const LangLookup lang = [texts](const QString &key) { return texts->textSpecial(key); };
    auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), lang, AIPanelManager::JsxSender{});
    // Results of 1024 px, as a generation makes them.
    QImage picture(1024, 1024, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    for (int i = 0; i < results; ++i) {
        auto item = std::make_shared<ImageListItem>();
        item->pid = QString::number(1700000000000LL + i);
        item->params.outputFolder = folder.path() + QLatin1Char('/') + item->pid + QLatin1Char('/');
        item->params.ai_file_name = QStringLiteral("ai.png");
        QDir().mkpath(item->params.outputFolder);
        picture.save(item->aiImg());
        holder->imgList.prepend(item);
    }
    IndexBloc::Collaborators parts;
    parts.holder = holder;
    parts.lang = lang;
    IndexBloc bloc(parts);
    GenerationPanelServices services;
    services.holder = holder;
    services.texts = texts;
    auto window = std::make_unique<IndexView>(bloc, services);
    QObject::connect(&bloc, &BlocBase::stateChanged, window.get(), &IndexView::render);
    window->resize(350, 672);
    window->show();
    holder->setGenState(EnumAIState::Generating);
    bloc.emitClone();
    // The tiles decode their pictures off the UI thread once.
    settle(results > 0 ? 3000 : 200);

    int tick = 0;
    for (auto _ : state) {
        holder->genProgress = (tick++ % 100) / 100.0;
        bloc.emitClone();
        if (wholePanel)
            window->repaint();
        else
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    window.reset();
    holder->setGenState(EnumAIState::Normal);
}
BENCHMARK(BM_ProgressTick)->ArgNames({"results", "wholePanel"})->ArgsProduct({{0, 100}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
