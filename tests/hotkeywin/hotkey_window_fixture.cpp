/*
 * Runs the settings logic on a real settings file and gives it recorders as collaborators, which
 * append what they are asked to do to one shared list, steps. A test prepares the file, calls
 * start(), sends events and compares the steps it takes. Each send drains the event queue before
 * returning, so work the event queued can reach the list first. A confirmation does not run by
 * itself: its callback waits in pendingConfirm until confirm() plays it.
 */
#include "hotkey_window_fixture.h"

#include "core/json.h"
#include "core/json_file.h"
#include "core/sp.h"
#include "hotkey/hotkey_configuration.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

class HotkeyWindowTest::Window : public IWindowHandle {
public:
    explicit Window(QStringList &steps)
        : m_steps(steps)
    {
    }
    int windowId() const override { return HotkeyWindowTest::windowId; }
    void focus() override { m_steps << QStringLiteral("focus"); }
    void close() override { m_steps << QStringLiteral("close"); }
    void minimize() override { m_steps << QStringLiteral("minimize"); }

private:
    QStringList &m_steps;
};

class HotkeyWindowTest::MainWindow : public IMainWindowLink {
public:
    explicit MainWindow(HotkeyWindowTest &test)
        : m_test(test)
    {
    }
    QCoro::Task<QString> closeSubWindowWindowId(int id) override
    {
        // Reached through a reference to the fixture, so closeAnswer is read at the time of the
        // call and a test can still change it after start().
        m_test.steps << QStringLiteral("askClose:%1").arg(id);
        // A copy: QCoro's co_return moves from a non-const lvalue.
        QString answer = m_test.closeAnswer;
        co_return answer;
    }

private:
    HotkeyWindowTest &m_test;
};

void HotkeyWindowTest::SetUp()
{
    TestSupport::freshTexts();
    const QString folder = TestSupport::dataDir() + QStringLiteral("/Usr");
    QDir().mkpath(folder);
    path = folder + QStringLiteral("/") + QString::fromLatin1(HotkeySettingManager::fileName);
    store = std::make_unique<HotkeySettingManager>(path);
    // No file is written here; only the expected set starts as the built-in one.
    saved = HotkeyConfiguration::getDefault();
}

void HotkeyWindowTest::TearDown()
{
    // A test that skipped start() has no bloc. Closing and dropping it comes before the last
    // drain, and that drain runs while the members captured by the collaborators still exist.
    if (bloc)
        bloc->close();
    bloc.reset();
    TestSupport::settle();
    SP::closeForTests();
}

void HotkeyWindowTest::writeSet(const HotkeyListEntity &set)
{
    saved = set;
    writeBytes(QByteArray::fromStdString(set.toJson().dump()));
}

void HotkeyWindowTest::writeBytes(const QByteArray &bytes)
{
    ASSERT_TRUE(JsonFile::writeAtomic(path, bytes));
}

QByteArray HotkeyWindowTest::fileBytes() const
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HotkeyListEntity HotkeyWindowTest::storedSet() const
{
    return HotkeyListEntity::fromJson(Json::parse(fileBytes().toStdString()));
}

HotkeySettingBloc::Collaborators HotkeyWindowTest::collaborators()
{
    HotkeySettingBloc::Collaborators with;
    with.store = store.get();
    with.mainWindow = std::make_shared<MainWindow>(*this);
    with.sendAliLog = [this](const QString &event, const QString &value) -> QCoro::Task<> {
        steps << QStringLiteral("log:") + event + QLatin1Char(':') + value;
        co_return;
    };
    with.tellMainWindow = [this](const QString &method) { steps << QStringLiteral("tell:") + method; };
    with.unregisterHotkeys = [this]() -> QCoro::Task<> {
        steps << QStringLiteral("unregister");
        co_return;
    };
    with.registerHotkeys = [this](bool force) -> QCoro::Task<> {
        steps << (force ? QStringLiteral("register:force") : QStringLiteral("register"));
        co_return;
    };
    with.centerToast = [this](const QString &text) { steps << QStringLiteral("toast:") + text; };
    with.confirmRestore = [this](std::function<void()> onConfirm) {
        steps << QStringLiteral("ask:restore");
        // There is one slot for both questions, so a second question asked before confirm()
        // replaces the first callback.
        pendingConfirm = std::move(onConfirm);
    };
    with.confirmClose = [this](std::function<void()> onConfirm) {
        steps << QStringLiteral("ask:close");
        pendingConfirm = std::move(onConfirm);
    };
    with.reloadLang = [this](const QString &lang) { steps << QStringLiteral("lang:") + lang; };
    with.listController = std::make_shared<HotkeyListController>();
    // Copied at this point, so a test has to set takenElsewhere before it calls start().
    with.takenElsewhere = takenElsewhere;
    return with;
}

void HotkeyWindowTest::start()
{
    bloc = std::make_unique<HotkeySettingBloc>(RouteSettings{QStringLiteral("HOTKEY"), nullptr},
                                               std::make_shared<Window>(steps), collaborators());
    send(HotkeySettingInitEvent{});
}

void HotkeyWindowTest::settle()
{
    TestSupport::drainEvents(10);
}

void HotkeyWindowTest::confirm()
{
    ASSERT_TRUE(pendingConfirm);
    // The slot is emptied before the callback runs, so a callback that asks another question can
    // store its own there.
    std::exchange(pendingConfirm, {})();
    settle();
}
