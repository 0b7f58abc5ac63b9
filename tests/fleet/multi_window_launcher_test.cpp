/*
 * Runs launches against a scripted host and checks which requests reach it, in what order and with
 * what arguments. A launch first asks for the open window ids, then either asks the open window to
 * come forward or creates one and sets it up. Each fixture puts its endpoint in the process-wide
 * WindowFleet and takes it out at the end, so two fixtures must not be alive at once. The last
 * tests look up window kinds and their table entries without a host.
 */
#include "platform/fake_display_info.h"
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_error.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_fleet.h"
#include "fleet/window_table.h"
#include "recording_transport.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// The process's library talks to a recording host for the length of a test.
struct LaunchFixture {
    std::shared_ptr<RecordingTransport> host;
    std::shared_ptr<FleetEndpoint> endpoint = FleetEndpoint::create(0);

    // The transport is attached before the endpoint is published, so whatever reaches the endpoint
    // through WindowFleet already has a host to answer it.
    explicit LaunchFixture(RecordingTransport::Answer answer)
        : host(std::make_shared<RecordingTransport>(std::move(answer)))
    {
        endpoint->setTransport(host);
        WindowFleet::setEndpoint(endpoint);
    }
    // WindowFleet outlives the fixture; without this the next test would still find this test's
    // endpoint and recording host.
    ~LaunchFixture() { WindowFleet::setEndpoint(nullptr); }

    // Method names in the order the host received them, whatever channel they came on.
    QStringList methods() const
    {
        QStringList names;
        for (const auto &call : host->calls)
            names << call.method;
        return names;
    }
    // Finds the first recorded call of that name. A missing call throws, which fails the test with
    // the method's name. The reference points into the host's vector, so it must not be kept
    // across further calls, which may move the elements.
    const RecordingTransport::Call &call(const char *method) const
    {
        for (const auto &c : host->calls) {
            if (c.method == QLatin1String(method))
                return c;
        }
        throw std::runtime_error(std::string("no call ") + method);
    }
};

// Plays a willing host: it lists the given ids as open, confirms a created window by echoing the
// requested id, and answers everything else with null. A test passes null ids to play a host that
// gives no list.
Json openWindows(const RecordingTransport::Call &call, Json ids)
{
    if (call.method == QLatin1String("getAllSubWindowIds"))
        return ids;
    if (call.method == QLatin1String("createWindow"))
        return call.arguments["windowId"];
    return Json();
}

} // namespace

TEST(MultiWindowLauncher, closedKind_isCreatedWithItsArgumentText_thenFramedShownAndFocusedInOrder)
{
    FakeDisplayInfo display(QSizeF(1920, 1056), 1.25);
    // Window 60 is open but the launched kind has id 10, so another kind's window must not count
    // as this one.
    LaunchFixture f([](const RecordingTransport::Call &c) { return openWindows(c, Json::array({60})); });
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::AI_ENGINE_LIST));
    // Lets work still queued in the event loop finish, so the list below is complete and would
    // also show a surplus call.
    TestSupport::drainEvents();
    EXPECT_EQ(f.methods(), (QStringList{"getAllSubWindowIds", "createWindow", "setFrame", "setMinimumSize",
                                        "setMaximumSize", "center", "setTitle", "showTitleBar", "setAsFrameless",
                                        "setAlwaysOnTop", "show", "focus"}));
    // The arguments travel as a text that itself holds JSON, hence the escaped quotes. With no
    // launch arguments, "args" is present as null and not left out.
    EXPECT_EQ(f.call("createWindow").arguments.dump(),
              R"({"windowId":10,"arguments":"{\"windowName\":\"AI_ENGINE_LIST\",\"args\":null}"})");
    // 580.8 x 392.8 design units: Qt's logical pixels, whatever the display's pixel ratio.
    auto expectSize = [&](const char *method, double width, double height) {
        const Json &a = f.call(method).arguments;
        EXPECT_EQ(a["windowId"], 10) << method;
        EXPECT_DOUBLE_EQ(a["width"].get<double>(), width) << method;
        EXPECT_DOUBLE_EQ(a["height"].get<double>(), height) << method;
    };
    // With the display's ratio of 1.25 applied, the width would be 726 instead of 580.8.
    expectSize("setFrame", 580.8, 392.8);
    expectSize("setMinimumSize", 580.8, 392.8);
    // The window may grow to 1.2 times its design size, here 696.96 x 471.36, while the minimum
    // stays at the design size.
    expectSize("setMaximumSize", 580.8 * 1.2, 392.8 * 1.2);
    EXPECT_EQ(f.call("setFrame").arguments["left"], 0.0);
    EXPECT_EQ(f.call("setFrame").arguments["top"], 0.0);
    EXPECT_EQ(f.call("setTitle").arguments["title"], "Pixvane");
    EXPECT_EQ(f.call("showTitleBar").arguments["show"], false);
    EXPECT_EQ(f.call("setAlwaysOnTop").arguments["isAlwaysOnTop"], false);
}

TEST(MultiWindowLauncher, launchArguments_travelInTheArgumentText)
{
    FakeDisplayInfo display(QSizeF(1920, 1056));
    // The list request is answered with null, which leads to a created window just as an empty
    // list would.
    LaunchFixture f([](const RecordingTransport::Call &c) { return openWindows(c, Json()); });
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "repaint"}}));
    EXPECT_EQ(f.call("createWindow").arguments["arguments"],
              R"({"windowName":"AI_SD_ADVANCE","args":{"currentOperate":"repaint"}})");
}

TEST(MultiWindowLauncher, openKind_isAskedToComeForward_andNoWindowIsCreated)
{
    FakeDisplayInfo display(QSizeF(1920, 1056));
    // Both 10 and 70 are open; only 70, the launched kind's id, may be addressed.
    LaunchFixture f([](const RecordingTransport::Call &c) { return openWindows(c, Json::array({10, 70})); });
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::HOTKEY));
    TestSupport::drainEvents();
    // Comparing the whole list shows that neither createWindow nor any set-up operation was sent.
    EXPECT_EQ(f.methods(), (QStringList{"getAllSubWindowIds", "sub_window_focus"}));
    EXPECT_EQ(f.call("sub_window_focus").channel, QStringLiteral("window_fleet/channel"));
    EXPECT_EQ(f.call("sub_window_focus").arguments.dump(), R"({"targetWindowId":70,"arguments":{"windowId":70}})");
}

TEST(MultiWindowLauncher, hostThatCannotListWindows_countsTheKindAsClosed)
{
    FakeDisplayInfo display(QSizeF(1920, 1056));
    // Only the listing fails; creation still works, so the launch can go on past the error.
    LaunchFixture f([](const RecordingTransport::Call &c) -> Json {
        if (c.method == QLatin1String("getAllSubWindowIds"))
            throw FleetError(QStringLiteral("failed"), QStringLiteral("host busy"));
        return openWindows(c, Json());
    });
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::HOTKEY));
    EXPECT_EQ(f.call("createWindow").arguments["windowId"], 70);
    // The hot-key window is not scaled by the table's 0.8.
    EXPECT_EQ(f.call("setFrame").arguments["width"], 655.0);
}

TEST(MultiWindowLauncher, failingCreate_failsTheLaunch_andSendsNoWindowOperation)
{
    FakeDisplayInfo display(QSizeF(1920, 1056));
    // The listing answers null, so the launch goes on to createWindow and fails there.
    LaunchFixture f([](const RecordingTransport::Call &c) -> Json {
        if (c.method == QLatin1String("createWindow"))
            throw FleetError(QStringLiteral("start_failed"), QStringLiteral("no program"));
        return Json();
    });
    EXPECT_THROW(runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG)), FleetError);
    // Drained before the comparison, so that an operation queued despite the failure would show up
    // in the list.
    TestSupport::drainEvents();
    EXPECT_EQ(f.methods(), (QStringList{"getAllSubWindowIds", "createWindow"}));
}

TEST(EnumWindow, lookups_findTheFirstKindOrNull)
{
    // A known id gives its kind, while 0 and the unused 55 both give Null, so a caller cannot tell
    // from the result which of the two it passed.
    EXPECT_EQ(EnumWindow::getEnumById(60), EnumWindow::CROP_IMG);
    EXPECT_EQ(EnumWindow::getEnumById(0), EnumWindow::Null);
    EXPECT_EQ(EnumWindow::getEnumById(55), EnumWindow::Null);
    EXPECT_EQ(EnumWindow::getEnumByKey(QStringLiteral("expand_pic")), EnumWindow::CROP_IMG);
    EXPECT_EQ(EnumWindow::getEnumByKey(QStringLiteral("art_fusion")), EnumWindow::ART_MERGE);
    // An unknown key gives Null and not an error, even though the same word serves as a launch
    // argument above.
    EXPECT_EQ(EnumWindow::getEnumByKey(QStringLiteral("repaint")), EnumWindow::Null);
    EXPECT_EQ(EnumWindow::getEnumByKey(QString()), EnumWindow::Null);
    EXPECT_EQ(EnumWindow::getEnumByName(QStringLiteral("HOTKEY")), EnumWindow::HOTKEY);
}

TEST(WindowTable, designSizes_ofEveryKind)
{
    struct Case {
        EnumWindow kind;
        QSizeF size;
    };
    // Null is listed too: its size is 0 x 0, yet the loop below demands a builder for it as for
    // the real kinds.
    const std::vector<Case> cases{
        {EnumWindow::Null, {0, 0}},           {EnumWindow::AI_ENGINE_LIST, {580.8, 392.8}},
        {EnumWindow::AI_SD_ADVANCE, {580.8, 392.8}}, {EnumWindow::PS_SETTING, {580.8, 392.8}},
        {EnumWindow::ART_MERGE, {1016.8, 720}}, {EnumWindow::PROMPT_WORD, {1016.8, 720}},
        {EnumWindow::CROP_IMG, {1016.8, 720}},  {EnumWindow::HOTKEY, {655, 590}},
        {EnumWindow::TEST, {1016.8, 720}},
    };
    for (const Case &c : cases) {
        const QSizeF size = WindowTable::get(c.kind).size;
        // Compared with a tolerance of a few units in the last place, since sizes such as 580.8
        // have no exact binary form.
        EXPECT_DOUBLE_EQ(size.width(), c.size.width()) << c.kind.name;
        EXPECT_DOUBLE_EQ(size.height(), c.size.height()) << c.kind.name;
        EXPECT_TRUE(static_cast<bool>(WindowTable::get(c.kind).builder)) << c.kind.name;
    }
}
