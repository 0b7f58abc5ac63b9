// The prompt words window's work on one keystroke in its edit box, with 300 words of the library
// loaded and 50 words in the prompt: the edit's own handling, the logic's re-parse of the text
// into words, the screen's update (tiles' selection, chips, counter) and the paint of what changed.
// A frame of a 60 Hz display is 16 ms.
//   build/bench/prompts/bench_prompt_words
#include "backend_double.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"
#include "http_double_server.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/prompt_apis.h"
#include "platform/font_families.h"
#include "prompts/i_prompt_window_link.h"
#include "prompts/prompt_edit_area.h"
#include "prompts/prompt_word_edit_page.h"
#include "prompts/prompt_word_edit_view.h"
#include "prompts/prompt_word_list_view.h"
#include "prompts/prompt_word_tab_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

class BenchLink : public IPromptWindowLink {
public:
    QCoro::Task<QList<PromptTypeItem>> getPromptTypeList() override
    {
        PromptTypeItem category;
        category.id = 1;
        category.name = QStringLiteral("人物");
        category.sub = {PromptTypeSubItem{11, QStringLiteral("表情")}};
        co_return QList<PromptTypeItem>{category};
    }
    void sendAliLog(const QString &, const QString &) override {}
    void callWindow(int, const QString &, const Json &) override {}
};

template<typename Done>
bool waitFor(Done done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QCoro::Task<std::shared_ptr<NetXManager>> requestLayer()
{
    auto assets = std::make_shared<AssetsManager>();
    co_await assets->init();
    auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), assets);
    auto manager = std::make_shared<NetXManager>(account);
    co_await manager->initParams();
    co_return manager;
}

void BM_EditBoxKeystroke(benchmark::State &state)
{
    const int loaded = static_cast<int>(state.range(0));
    const int chips = static_cast<int>(state.range(1));
    // 0: what the keystroke marks dirty is painted, as the window does; 1: the whole window is
    // painted again (into a picture), the bound for a keystroke that touched everything.
    const bool wholeWindow = state.range(2) != 0;
    FontFamilies::install();
    HttpDoubleServer server;
    server.listen();
    auto *backend = new BackendDouble(server);
    QList<Json> library;
    for (int i = 1; i <= loaded; ++i)
        library.append(Json{{"id", 1100 + i}, {"level", 0}, {"key", QStringLiteral("library word %1").arg(i).toStdString()},
                            {"name", QStringLiteral("词库词%1").arg(i).toStdString()}});
    backend->setPromptWords(11, library);
    backend->setPromptPageSize(loaded);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    std::shared_ptr<NetXManager> manager;
    bool ready = false;
    auto prepare = [&]() -> QCoro::Task<> {
        co_await texts->LoadLangCfg();
        manager = co_await requestLayer();
        ready = true;
    };
    auto preparing = prepare();
    waitFor([&] { return ready; });

    // Half of the prompt's words are library words, whose tiles show selected.
    Json words = Json::array();
    for (int i = 1; i <= chips; ++i) {
        const bool fromLibrary = i % 2 == 0 && i / 2 <= loaded;
        words.push_back(Json{{"id", fromLibrary ? 1100 + i / 2 : 90000 + i},
                             {"level", 0},
                             {"key", fromLibrary ? QStringLiteral("library word %1").arg(i / 2).toStdString()
                                                 : QStringLiteral("typed word %1").arg(i).toStdString()},
                             {"name", ""}});
    }
    PromptWordEditBloc::Collaborators with;
    with.link = std::make_shared<BenchLink>();
    with.apis = std::make_shared<PromptApis>(NetX(manager, nullptr), nullptr);
    with.texts = texts;
    QWidget window;
    window.resize(1017, 720);
    auto *page = new PromptWordEditPage(nullptr, RouteSettings{QStringLiteral("PROMPT_WORD"),
                                                               Json{{"promptArr", words}, {"openFrom", 1}}},
                                        with, {}, &window);
    page->resize(window.size());
    window.show();
    PromptWordListView *list = page->view()->library()->wordList();
    if (!waitFor([&] { return list->tiles().size() == loaded; })) {
        state.SkipWithError("the library did not load");
        return;
    }
    int renders = 0;
    QObject::connect(&page->bloc(), &BlocBase::stateChanged, &window, [&renders] { ++renders; });
    QPlainTextEdit *box = page->view()->editArea()->editBox();
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    waitFor([] { return false; }, 300);

    bool typeLetter = true;
    for (auto _ : state) {
        const int before = renders;
        // A letter, then its removal: the text and its words stay the same size across iterations.
        QTest::keyClick(box, typeLetter ? Qt::Key_S : Qt::Key_Backspace);
        typeLetter = !typeLetter;
        while (renders == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (wholeWindow)
            benchmark::DoNotOptimize(window.grab());
        else
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    state.counters["tiles"] = double(list->tiles().size());
    delete page;
}

} // namespace

BENCHMARK(BM_EditBoxKeystroke)->Args({300, 50, 0})->Args({300, 50, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
