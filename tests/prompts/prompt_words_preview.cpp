// Not a test: the prompt words window on a display, its library's first sub-category holding 500
// words, served by the backend double in this process.
//   prompt_words_preview [zh_CN|en_US] [library|search|history]
#include "backend_double.h"
#include "core/error_guard.h"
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
#include "prompts/prompt_word_edit_page.h"
#include "ui/uix.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTimer>

namespace {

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
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("library"));

    HttpDoubleServer server;
    server.listen();
    auto *backend = new BackendDouble(server);
    backend->setPromptWords(11, manyWords());
    backend->setPromptPageSize(500);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    QList<PromptTypeItem> categories;
    const Json login = backend->loginData(BackendDouble::demoUser());
    for (const Json &category : login["prompt_type"])
        categories.append(PromptTypeItem::fromJson(category));

    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    std::shared_ptr<PromptManager> history;

    ErrorGuard::spawn("prompt words preview", [=, &home, &history]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(1.0);
        co_await ScreenAdapter2::initialize(EnumWindow::PROMPT_WORD.designSize());
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        auto assets = std::make_shared<AssetsManager>();
        co_await assets->init();
        auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), assets);
        auto manager = std::make_shared<NetXManager>(account);
        co_await manager->initParams();
        history = std::make_shared<PromptManager>(home.path() + QStringLiteral("/prompt_history.json"));
        if (scene == QStringLiteral("history")) {
            HistoryListItem entry;
            entry.time = QStringLiteral("1700000000000");
            entry.promptArr = {PromptWordListItem{1, 0, QStringLiteral("misty lake"), QStringLiteral("雾气朦胧的湖泊")}};
            history->addHistory(entry);
        }

        PromptWordEditBloc::Collaborators with;
        with.link = std::make_shared<PreviewLink>(categories);
        with.apis = std::make_shared<PromptApis>(NetX(manager, nullptr), nullptr);
        with.uix = std::make_shared<UIX>([window] { return window; }, texts);
        with.texts = texts;
        with.history = history.get();
        with.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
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
        auto *page = new PromptWordEditPage(nullptr, RouteSettings{QStringLiteral("PROMPT_WORD"), launch}, with, {}, window);
        const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(EnumWindow::PROMPT_WORD.designSize(), false);
        window->resize(size.toSize());
        page->resize(size.toSize());
        window->move(20, 20);
        window->show();
        if (scene == QStringLiteral("search"))
            QTimer::singleShot(800, page, [page] {
                page->bloc().state().promptInputCtrl->setText(QStringLiteral("cat"));
                page->bloc().add(PromptSearchEvent{QStringLiteral("cat")});
            });
        if (scene == QStringLiteral("history"))
            QTimer::singleShot(800, page, [page] { page->bloc().add(PromptChangeTagEvent{1}); });
    });
    return app.exec();
}
