// Not a test: the prompt words window on a display, its library's first sub-category holding 500
// words, served by the backend double in this process.
//   prompt_words_preview [zh_CN|en_US] [library|search|history|history-page|history-batch|history-search|history-input|history-batch-input]
// The history scenes hold 37 entries: page 1, page 5, batch mode with three chosen, a search, the
// pager's page input open on page 5, and both at once (the widest bottom line).
#include "backend_double.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"
#include "fleet/enum_window.h"
#include "http_double_server.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/prompt_apis.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "prompts/i_prompt_window_link.h"
#include "prompts/pager_ellipsis.h"
#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_history_container.h"
#include "prompts/prompt_history_view.h"
#include "prompts/prompt_word_edit_page.h"
#include "prompts/table_pager_indicator.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the category request from a list given at the start and drops usage events and calls to
// other windows, as the preview has no other window to receive them.
class PreviewLink : public IPromptWindowLink {
public:
    explicit PreviewLink(QList<PromptTypeItem> categories)
        : m_categories(std::move(categories))
    {
    }
    QCoro::Task<QList<PromptTypeItem>> getPromptTypeList() override { co_return m_categories; }
    void sendAliLog(const QString &, const QString &) override {}
    void callWindow(int, const QString &, const Json &) override {}

private:
    QList<PromptTypeItem> m_categories;
};

// 500 words: every pairing of 20 qualities with 25 subjects.
QList<Json> manyWords()
{
    const QList<QPair<const char *, const char *>> qualities{
        {"soft", "柔和的"},      {"golden", "金色的"},     {"misty", "雾气朦胧的"}, {"ancient", "古老的"},
        {"neon", "霓虹的"},      {"frozen", "冰封的"},     {"quiet", "宁静的"},     {"vivid", "鲜艳的"},
        {"dark", "暗色的"},      {"floating", "漂浮的"},   {"tiny", "微小的"},      {"giant", "巨大的"},
        {"glowing", "发光的"},   {"rainy", "下雨的"},      {"dusty", "尘土飞扬的"}, {"crystal", "水晶的"},
        {"wooden", "木制的"},    {"paper", "纸质的"},      {"velvet", "天鹅绒的"},  {"electric", "电光的"}};
    const QList<QPair<const char *, const char *>> subjects{
        {"forest", "森林"},   {"city", "城市"},      {"lake", "湖泊"},       {"portrait", "肖像"},   {"castle", "城堡"},
        {"garden", "花园"},   {"street", "街道"},    {"mountain", "山峰"},   {"harbor", "港口"},     {"desert", "沙漠"},
        {"library", "图书馆"}, {"market", "集市"},   {"bridge", "桥"},       {"temple", "寺庙"},     {"island", "岛屿"},
        {"meadow", "草地"},   {"lantern", "灯笼"},   {"cathedral", "大教堂"}, {"river", "河流"},     {"canyon", "峡谷"},
        {"village", "村庄"},  {"spaceship", "飞船"}, {"robot", "机器人"},    {"cat", "猫"},          {"dragon", "龙"}};
    QList<Json> words;
    // Raised before use, so the first word is 110001. With both tables counted from 0, quality q
    // and subject s get 110001 + 25q + s: "golden city" (1, 1) is 110027 and "misty lake" (2, 2)
    // is 110053. The words chosen in main rely on these ids, so a new order of the tables must be
    // carried over there.
    qint64 id = 110000;
    for (const auto &[quality, qualityName] : qualities) {
        for (const auto &[subject, subjectName] : subjects) {
            words.append(Json{{"id", ++id},
                              {"level", 0},
                              {"key", QStringLiteral("%1 %2").arg(QLatin1String(quality), QLatin1String(subject)).toStdString()},
                              {"name", QString::fromUtf8(qualityName).append(QString::fromUtf8(subjectName)).toStdString()}});
        }
    }
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application and so destroyed after it, taking the preview's data folder
    // along.
    QTemporaryDir home;
    // Has to be set before SP and the other users of the data folder start, or they would not see
    // the temporary one.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    // Arguments go by position: to name a scene, the language must be given too. A scene that
    // matches none of the checks below leaves the library showing.
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("library"));

    HttpDoubleServer server;
    server.listen();
    auto *backend = new BackendDouble(server);
    backend->setPromptWords(11, manyWords());
    // As large as the library, so that one page can hold all 500 words.
    backend->setPromptPageSize(500);
    // Read after listen(), when the server has its address, and exported before the network
    // objects are made further down.
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    QList<PromptTypeItem> categories;
    // The categories come from the backend's own login answer, so the window's sub-categories and
    // the words served for them share the same ids.
    const Json login = backend->loginData(BackendDouble::demoUser());
    for (const Json &category : login["prompt_type"])
        categories.append(PromptTypeItem::fromJson(category));

    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    // Kept in main and filled in by the coroutine below. The bloc and the history panel get a bare
    // pointer to it, so it has to outlive the coroutine, whose locals are gone once the window is
    // built.
    std::shared_ptr<PromptManager> history;

    // home cannot be copied and history is assigned inside, hence the two references; both stay
    // valid because main waits in app.exec(). Captures live in the lambda object and not in the
    // coroutine's frame, so that object has to last across every co_await.
    ErrorGuard::spawn("prompt words preview", [=, &home, &history]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(1.0);
        co_await ScreenAdapter2::initialize(EnumWindow::PROMPT_WORD.designSize());
        co_await texts->LoadLangCfg();
        // Awaited before the dialog texts are taken from `texts` further down, so those come out
        // in the chosen language.
        co_await texts->reloadLang(langArg);
        auto assets = std::make_shared<AssetsManager>();
        co_await assets->init();
        auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), assets);
        auto manager = std::make_shared<NetXManager>(account);
        co_await manager->initParams();
        history = std::make_shared<PromptManager>(home.path() + QStringLiteral("/prompt_history.json"));
        if (scene.startsWith(QStringLiteral("history"))) {
            const QStringList subjects{QStringLiteral("misty lake"), QStringLiteral("golden city"), QStringLiteral("neon street"),
                                       QStringLiteral("quiet forest"), QStringLiteral("cat on a crystal bridge")};
            for (int n = 0; n < 37; ++n) {
                HistoryListItem entry;
                // Entries lie 3600000 apart, which gives each a time of its own. The batch scenes
                // pick entries by this very string, so both formulas must change together.
                entry.time = QString::number(1700000000000LL + qint64(n) * 3600 * 1000);
                // "cat on a crystal bridge" falls to n = 4, 9, ... 34, seven entries, while
                // "(masterpiece)" is in all 37. The search scene looks for a piece of each.
                entry.promptArr = {PromptWordListItem{1, 0, subjects[n % 5], {}},
                                   PromptWordListItem{2, 1, QStringLiteral("(masterpiece)"), {}},
                                   PromptWordListItem{3, 0, QStringLiteral("best quality, ultra detailed, soft light, cinematic composition, %1").arg(n), {}}};
                // Entries 0, 3, ... 36 have no negative prompt, so 13 show the empty case and 24
                // the filled one.
                if (n % 3 != 0)
                    entry.negativePromptArr = {PromptWordListItem{4, 0, QStringLiteral("blurry"), {}},
                                               PromptWordListItem{5, 0, QStringLiteral("lowres, bad anatomy"), {}}};
                // Names go to n = 1, 5, ... 33, nine entries; the others keep an empty name.
                if (n % 4 == 1)
                    entry.name = QStringLiteral("方案 %1").arg(n);
                history->addHistory(entry);
            }
        }

        PromptWordEditBloc::Collaborators with;
        with.link = std::make_shared<PreviewLink>(categories);
        with.apis = std::make_shared<PromptApis>(NetX(manager, nullptr), nullptr);
        with.uix = std::make_shared<UIX>([window] { return window; }, texts);
        with.texts = texts;
        with.history = history.get();
        with.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
        // The level equals the number of bracket pairs around the key: 2 for "((soft forest))", 0
        // for a bare one. The first three are library words by id; 9001 and 9002 lie outside its
        // range of 110001 to 110500, and the last has no translation.
        const QList<PromptWordListItem> chosen{
            {110001, 2, QStringLiteral("((soft forest))"), QStringLiteral("柔和的森林")},
            {110027, 0, QStringLiteral("golden city"), QStringLiteral("金色的城市")},
            {110053, 1, QStringLiteral("(misty lake)"), QStringLiteral("雾气朦胧的湖泊")},
            {9001, 0, QStringLiteral("masterpiece"), QStringLiteral("杰作")},
            {9002, 0, QStringLiteral("best quality"), QString()}};
        Json words = Json::array();
        for (const PromptWordListItem &word : chosen)
            words.push_back(word.toJson());
        const Json launch{{"isNegative", false}, {"promptArr", words}, {"negativePromptArr", Json::array()}, {"openFrom", 1}};
        PromptHistoryContainer::Services services;
        services.history = history.get();
        services.texts = texts;
        services.showToast = [uix = with.uix](const QString &text) { uix->showCenterToast(text); };
        services.dialogs = std::make_shared<TipDialogWidgets>(with.uix, DialogTexts::fromI18N(texts), nullptr);
        // The maker writes to this local by reference, so it has to run before the coroutine ends.
        // The 1500 ms timer copies the pointer as it stands when the timer is set; if it is still
        // null, that timer does nothing.
        PromptHistoryContainer *panel = nullptr;
        auto historyPanel = [services, &panel](PromptWordEditBloc &words) {
            panel = new PromptHistoryContainer(words, services);
            return panel;
        };
        auto *page = new PromptWordEditPage(nullptr, RouteSettings{QStringLiteral("PROMPT_WORD"), launch}, with, historyPanel, window);
        const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(EnumWindow::PROMPT_WORD.designSize(), false);
        window->resize(size.toSize());
        // No layout ties the page to its parent here, so it is given the same size by hand.
        page->resize(size.toSize());
        window->move(20, 20);
        window->show();
        // The timers let the window come up before they act. The page is their context object, so
        // none fires after it is destroyed.
        if (scene == QStringLiteral("search"))
            QTimer::singleShot(800, page, [page] {
                page->bloc().state().promptInputCtrl->setText(QStringLiteral("cat"));
                // The field and the search are set separately, with the same text. "cat" occurs in
                // 40 of the 500 keys, as both "cat" and "cathedral" are paired with 20 qualities.
                page->bloc().add(PromptSearchEvent{QStringLiteral("cat")});
            });
        if (scene.startsWith(QStringLiteral("history")))
            QTimer::singleShot(800, page, [page] { page->bloc().add(PromptChangeTagEvent{1}); });
        // Runs 700 ms after the change to the history tab, so that the events below meet a tab
        // already open.
        QTimer::singleShot(1500, page, [page, panel, scene] {
            PromptHistoryBloc *bloc = panel ? panel->bloc() : nullptr;
            if (!bloc)
                return;
            // Pages count from 0 here, so 4 is the fifth page. The ending "input" covers both
            // history-input and history-batch-input.
            if (scene == QStringLiteral("history-page") || scene.endsWith(QStringLiteral("input")))
                bloc->add(PageChangeEvent{4});
            if (scene.endsWith(QStringLiteral("input")))
                QTimer::singleShot(500, panel, [panel] {
                    QWidget *ellipsis = panel->view()->pager()->ellipsisBefore();
                    const QPointF centre = QRectF(ellipsis->rect()).center();
                    // A release alone stands in for the click. sendEvent delivers it at once and
                    // does not take ownership, so the event can live on the stack.
                    QMouseEvent release(QEvent::MouseButtonRelease, centre, ellipsis->mapToGlobal(centre), Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(ellipsis, &release);
                });
            // The prefix also matches history-batch-input, which thus gets the page change, the
            // page input and batch mode together.
            if (scene.startsWith(QStringLiteral("history-batch"))) {
                // Batch mode is switched on before the entries are chosen.
                bloc->add(EditStateEvent{});
                // Leaves out 34, so the chosen entries are not one unbroken run.
                for (int n : {36, 35, 33})
                    bloc->add(SingleSelectEvent{QString::number(1700000000000LL + qint64(n) * 3600 * 1000), true});
                bloc->add(HoverChangeEvent{1});
            }
            if (scene == QStringLiteral("history-search")) {
                page->bloc().state().promptInputCtrl->setText(QStringLiteral("cat，(master"));
                // The history search is sent over the event bus, unlike the library search, which
                // is added to the page's bloc.
                sendEvent(SeacrhHistory{QStringLiteral("cat，(master")});
            }
            // An exact match, since the other history scenes share the prefix and set their own
            // state.
            if (scene == QStringLiteral("history"))
                bloc->add(HoverChangeEvent{0});
        });
    });
    return app.exec();
}
