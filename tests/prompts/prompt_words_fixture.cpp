/*
 * Sets the stage for tests of the prompt words window and records what it does. SetUp builds a
 * shown widget, its toasts and dialogs, the prompt history and a small word library on the
 * backend. startBloc then runs the logic alone, while openPage runs it behind a real page; both
 * wait for INITED and draw on the same collaborators. Calls to other windows, usage events and
 * copied text end up in plain lists that a test reads afterwards.
 */
#include "prompt_words_fixture.h"

#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"
#include "fleet/fleet_window_handle.h"
#include "net/prompt_apis.h"
#include "prompts/prompt_history_container.h"
#include "prompts/prompt_word_edit_page.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QFile>
#include <QTest>

QCoro::Task<QList<PromptTypeItem>> RecordingPromptLink::getPromptTypeList()
{
    ++categoryRequests;
    // A copy: co_return of a member moves it out (QCoro takes any non-const lvalue as movable),
    // and the next window would get no categories.
    QList<PromptTypeItem> answer = categories;
    co_return answer;
}

void RecordingPromptLink::sendAliLog(const QString &event, const QString &value)
{
    usageEvents.emplace_back(event, value);
}

void RecordingPromptLink::callWindow(int windowId, const QString &method, const Json &args)
{
    calls.push_back({windowId, method, args});
}

void PromptWordsTest::SetUp()
{
    // Goes first because the backend filled below comes from the base class.
    NetFixture::SetUp();
    ValidHit::resetForTests();
    texts = TestSupport::freshTexts();
    window = std::make_unique<QWidget>();
    window->resize(1017, 720);
    window->show();
    // The lambda reads the member when it is called, so after window.reset() it yields null and
    // not a stale pointer.
    uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
    dialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
    history = std::make_unique<PromptManager>(TestSupport::dataDir() + QStringLiteral("/prompt_history.json"));
    QFile::remove(TestSupport::dataDir() + QStringLiteral("/prompt_history.json"));

    PromptTypeItem people;
    people.id = 1;
    people.name = QStringLiteral("人物");
    people.sub = {PromptTypeSubItem{11, QStringLiteral("表情")}, PromptTypeSubItem{12, QStringLiteral("发型")}};
    link->categories = {people};
    backend->clearPromptWords();
    // Gives sub-category 11 the ids 1101 to 1105; 12 stays empty after the clearing above.
    backend->setPromptWords(11, words(11, 5));
}

void PromptWordsTest::TearDown()
{
    // Let go in the reverse order of their making, then settle() runs the deferred work while the
    // store and the network fixture are still up.
    dialogs.reset();
    uix.reset();
    window.reset();
    TestSupport::settle();
    SP::closeForTests();
    ValidHit::resetForTests();
    NetFixture::TearDown();
}

QList<Json> PromptWordsTest::words(qint64 subCategory, int count, const QString &stem)
{
    QList<Json> list;
    // The third word of sub-category 11 gets id 1103, key "word 3" and name "词3". Ids stay apart
    // up to 100 words: the 101st of 11 would be 1201, the first of 12.
    for (int i = 1; i <= count; ++i)
        list.append(Json{{"id", subCategory * 100 + i},
                         {"level", 0},
                         {"key", QStringLiteral("%1 %2").arg(stem).arg(i).toStdString()},
                         {"name", QStringLiteral("词%1").arg(i).toStdString()}});
    return list;
}

Json PromptWordsTest::launch(bool isNegative, int openFrom, const QList<PromptWordListItem> &words,
                             const QList<PromptWordListItem> &negativeWords)
{
    auto list = [](const QList<PromptWordListItem> &items) {
        // Starting from an array makes an empty list arrive as [] and not as null.
        Json array = Json::array();
        for (const PromptWordListItem &item : items)
            array.push_back(item.toJson());
        return array;
    };
    return Json{{"isNegative", isNegative}, {"promptArr", list(words)}, {"negativePromptArr", list(negativeWords)},
                {"openFrom", openFrom}};
}

PromptWordListItem PromptWordsTest::word(qint64 id, const QString &key, const QString &name, int level)
{
    PromptWordListItem item;
    item.id = id;
    item.key = key;
    item.name = name;
    item.level = level;
    return item;
}

PromptWordEditBloc::Collaborators PromptWordsTest::collaborators()
{
    PromptWordEditBloc::Collaborators with;
    with.link = link;
    with.apis = std::make_shared<PromptApis>(netx, nullptr);
    with.uix = uix;
    with.texts = texts;
    // A bare pointer into the fixture, so a bloc must be gone before the fixture's history is.
    with.history = history.get();
    with.copyText = [this](const QString &text) { copied << text; };
    return with;
}

PromptHistoryTab::PanelMaker PromptWordsTest::historyPanel()
{
    PromptHistoryContainer::Services services;
    services.history = history.get();
    services.texts = texts;
    services.showToast = [this](const QString &text) { uix->showCenterToast(text); };
    services.dialogs = dialogs;
    // Looked up through the fixture at each call, so a test can change the forbidden words after
    // the page has opened.
    services.isForbidden = [this](const QString &name) { return forbiddenWords.contains(name); };
    // The services are copied into the maker, which may therefore run after this method has
    // returned. Here `window` is the bloc, not the fixture's widget.
    return [services](PromptWordEditBloc &window) { return new PromptHistoryContainer(window, services); };
}

std::unique_ptr<PromptWordEditBloc> PromptWordsTest::startBloc(const Json &args)
{
    auto bloc = std::make_unique<PromptWordEditBloc>(RouteSettings{QStringLiteral("PROMPT_WORD"), args},
                                                     std::make_shared<FleetWindowHandle>(windowController), collaborators());
    bloc->add(PromptWordEditInitEvent{});
    // EXPECT, since ASSERT cannot be used in a function that returns a value. On a timeout the
    // failure is recorded and the caller still gets the bloc, not yet INITED.
    EXPECT_TRUE(until([&] { return bloc->state().viewStat == ViewStat::INITED; }));
    return bloc;
}

std::unique_ptr<PromptWordEditPage> PromptWordsTest::openPage(const Json &args)
{
    auto page = std::make_unique<PromptWordEditPage>(windowController, RouteSettings{QStringLiteral("PROMPT_WORD"), args},
                                                     collaborators(), historyPanel());
    // The page now has two owners, the parent widget and the returned pointer. The pointer must go
    // first, as a test's local does before TearDown; otherwise the parent deletes the page and the
    // pointer deletes it again. Changing the parent also hides a widget, hence show() below.
    page->setParent(window.get());
    page->resize(window->size());
    page->show();
    EXPECT_TRUE(until([&] { return page->bloc().state().viewStat == ViewStat::INITED; }));
    return page;
}

bool PromptWordsTest::until(const std::function<bool()> &done, int timeoutMs)
{
    return TestSupport::waitUntil(done, timeoutMs);
}

void PromptWordsTest::tap(QWidget *widget, QPoint at)
{
    ValidHit::resetForTests();
    // QPoint(0, 0) counts as null and taps the centre; to hit the top left corner pass something
    // like QPoint(1, 1).
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

QString PromptWordsTest::toastText() const
{
    ToastView *toast = uix->shownToast();
    return toast ? toast->message() : QString();
}

std::vector<QString> PromptWordsTest::requestedPages(const QString &endpoint, const QString &key) const
{
    std::vector<QString> pages;
    for (const RecordedRequest &request : backend->requests(endpoint))
        pages.push_back(request.formValue(key));
    return pages;
}
