/*
 * Runs PSClient commands against a plug-in simulated in this process and checks the script that
 * arrives, the outcome read back and the code given when a step fails. The fixtures differ in what
 * the plug-in does: it runs the script, takes it without answering, or holds the call open. The
 * last two use a virtual clock, so polls and limits can be checked to the millisecond. The CDN
 * fixture adds a local TLS server and release mode, so that the library is fetched before a script
 * can be sent. Most checks pair the outcome with what the simulator or the CDN recorded, to show
 * that a refused command sent nothing.
 */
#include "ps_client_fixture.h"
#include "ps_simulator.h"
#include "support/reserved_port.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "tls_cdn_double.h"

#include "core/console_storage.h"
#include "net/cancel_token.h"
#include "core/constants.h"
#include "model/export_folder.h"
#include "photoshop/https_script_fetcher.h"
#include "photoshop/photoshop_settings.h"
#include "photoshop/ps_code.h"
#include "photoshop/script_cipher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using TestSupport::runTask;

namespace {

// Cuts out the text between the two markers, looking for the end marker only after the begin
// marker. Parsing runs with exceptions off, so a literal that is not valid JSON gives a discarded
// value instead of throwing; a caller can test for that with is_object().
Json literalOf(const QString &script)
{
    const QString begin = QStringLiteral("/*pixvane:params*/");
    const qsizetype from = script.indexOf(begin) + begin.size();
    const qsizetype to = script.indexOf(QStringLiteral("/*pixvane:params-end*/"), from);
    return Json::parse(script.mid(from, to - from).toStdString(), nullptr, false);
}

// Creates the parent folder first, because an export folder need not exist before a command has
// run. Truncating matters where a test writes the same callback file twice: no tail of the longer
// text may remain. ASSERT_TRUE needs a function returning void, and when it fails it leaves this
// helper only, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Lower-case hex of the UTF-8 text, the form in which the CDN tests name the served files.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Starts a command whose end the test watches through `done` while it does other work. The outcome
// is stored before the count goes up, so a test that sees the count may read the outcome. Client,
// outcome and count are held by reference and must outlive the coroutine; the command and the
// token are taken by value, so the coroutine keeps its own.
QCoro::Task<> runInto(PSClient &client, PSCmdEntity cmd, std::optional<PSClient::Outcome> &outcome, int &done,
                      std::shared_ptr<CancelToken> cancel = {})
{
    outcome = co_await client.doCommand(std::move(cmd), std::move(cancel));
    ++done;
}

// The commands of a stand-in library (its parameter literal is `P`): the simulator runs the
// scripts it gets, so a stand-in answers through the real scripting objects.
const char *answeringCommands =
    "\nfunction stubWrite(name, text) { var f = new File(P.output_folder + name); f.open('w'); f.encoding = 'UTF-8';"
    " f.write(text); f.close(); }"
    "\nfunction stubAnswer() { if (P.config_file_name) { stubWrite(P.config_file_name, '{}'); }"
    " stubWrite(P.callback_file_name, '{\"code\":1,\"msg\":\"success\",\"callback_tag\":\"' + P.callback_tag + '\"}'); }"
    "\nfunction RunGetSelectionConfig() { stubAnswer(); }\nfunction RunGetImage() { stubAnswer(); }\n";

// The callback file's text as the plug-in would write it. The tag says which command the answer
// belongs to; the code is what that command should report.
QByteArray callback(int code, const QString &tag)
{
    return QByteArray::fromStdString(Json{{"code", code}, {"msg", "m"}, {"callback_tag", tag.toStdString()}}.dump());
}

} // namespace

// Commands against a simulator that runs the scripts it gets and answers them. The client is
// declared after the simulator and so is destroyed before it.
class PSClientTest : public PSClientFixture {
protected:
    void SetUp() override
    {
        PSClientFixture::SetUp();
        // The port is known only once the simulator listens, so the client is made after this.
        ASSERT_TRUE(sim.start(0));
        client = makeClient(sim.port());
    }

    PsSimulator::Options simOptions() const { return {}; }

    PsSimulator sim{simOptions()};
    std::unique_ptr<PSClient> client;
};

// Follows one command all the way: the library is written to the include folder, the parameters
// are filled in, the script reaches the plug-in and the answer comes back with the command's own
// tag.
TEST_F(PSClientTest, packagedLibraryIsWrittenForEveryFileAndTheScriptCarriesTheFilledParameters)
{
    const PSCmdEntity given = command(EnumPSCmd::getConfig);
    const auto [cmd, answer] = run(*client, given);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 1);
    EXPECT_EQ(answer->callbackTag, cmd.params.callbackTag);

    // The command comes back as it was sent; the caller's copy stays as it was given.
    const QString include = client->library().getIncludeFolder();
    EXPECT_EQ(include, TestSupport::dataDir() + QStringLiteral("/files/bin0_debug/"));
    EXPECT_EQ(cmd.params.includeFolder, include);
    EXPECT_EQ(cmd.params.callbackFileName, QStringLiteral("runCallback.json"));
    EXPECT_TRUE(cmd.params.callbackTag.startsWith(QStringLiteral("time_")));
    EXPECT_EQ(given.params, command(EnumPSCmd::getConfig).params);
    // Each file name receives the packaged library's text, so an entry function must be found in
    // every one of them.
    for (const QString &name : client->library().getJSXFiles())
        EXPECT_TRUE(readText(include + name).contains(QStringLiteral("RunGetSelectionConfig"))) << name.toStdString();

    ASSERT_EQ(sim.scripts().size(), 1);
    const QString script = sim.scripts()[0];
    // The call stands last, after the library's text, so that the functions and parameters it uses
    // are defined by then.
    EXPECT_TRUE(script.endsWith(QStringLiteral(" \n RunGetSelectionConfig() \n")));
    const Json params = literalOf(script);
    ASSERT_TRUE(params.is_object());
    EXPECT_EQ(params["output_folder"], cmd.params.outputFolder.toStdString());
    EXPECT_EQ(params["callback_tag"], cmd.params.callbackTag.toStdString());
    EXPECT_EQ(params["padding"], 6.0);
    // The 512 by 768 selection that command() sets. JSON numbers compare by value here, so 512
    // would match 512.0 as well.
    EXPECT_EQ(params["input_size"], Json::parse("[512.0, 768.0]"));
    EXPECT_EQ(params["extra_data"], Json::object());
    EXPECT_EQ(params["DEBUG"], "");

    // The filled script is kept beside the export files in a development build.
    const QStringList copies = QDir(cmd.params.outputFolder + ExportFolder::debugJsxFolder)
                                   .entryList({QStringLiteral("test_getConfig_*.jsx")});
    // One command leaves one copy. The pattern leaves the end of the name open, and the copy must
    // equal the sent script character for character.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readText(cmd.params.outputFolder + ExportFolder::debugJsxFolder + copies[0]), script);
}

TEST_F(PSClientTest, developmentFolderIsUsedOnlyWhenAbsoluteAndItsIncludesPointIntoTheIncludeFolder)
{
    QTemporaryDir dev;
    writeFile(dev.filePath(QStringLiteral("ps.jsx")),
              "#include \"json2.js\"\nvar P = /*pixvane:params*/{\"pid\": \"${pid}\", \"keep\": \"${not_a_key}\", "
              "\"output_folder\": \"${output_folder}\", \"callback_file_name\": \"${callback_file_name}\", "
              "\"callback_tag\": \"${callback_tag}\"}/*pixvane:params-end*/;\n" + QByteArray(answeringCommands));
    writeFile(dev.filePath(QStringLiteral("json2.js")), "// development json2\n");

    // A relative path would depend on the working directory; the setting then reads as empty, as
    // if no folder were named.
    qputenv("PIXVANE_JSX_DIR", QStringLiteral("relative/jsx").toLocal8Bit());
    EXPECT_TRUE(PhotoshopSettings::developmentScriptDir().isEmpty());

    qputenv("PIXVANE_JSX_DIR", dev.path().toLocal8Bit());
    ASSERT_TRUE(runTask(client->checkEnvAndDownload()));
    const QString include = client->library().getIncludeFolder();
    EXPECT_EQ(readText(include + QStringLiteral("json2.js")), QStringLiteral("// development json2\n"));
    // The include named just "json2.js". In the written copy it carries the full path of the
    // include folder, where the development json2.js was written as well.
    EXPECT_TRUE(readText(include + QStringLiteral("ps.jsx")).startsWith(QStringLiteral("#include \"") + include + QStringLiteral("json2.js\"")));
    // Files the development folder lacks come from the packaged library.
    EXPECT_TRUE(readText(include + QStringLiteral("utils.js")).contains(QStringLiteral("RunGetImage")));

    ASSERT_TRUE(run(*client, command(EnumPSCmd::getImage)).response.has_value());
    const QString script = sim.scripts().value(0);
    // A placeholder without a matching parameter stays as it was written, while ${pid} in the same
    // literal is filled.
    EXPECT_TRUE(script.contains(QStringLiteral("\"keep\": \"${not_a_key}\"")));
    EXPECT_EQ(literalOf(script)["pid"], "1700000000001");
}

TEST_F(PSClientTest, scriptsAreFetchedOncePerProcessAndANewWindowSwapsInAWholeLibrary)
{
    ASSERT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, 1);
    // A file that belongs to no library serves as a marker. It survives the second command of the
    // same client, which shows that the folder was not written again; it is gone after a new
    // client's first command, which shows that the folder was replaced whole and not merged into.
    const QString leftover = client->library().getIncludeFolder() + QStringLiteral("leftover.jsx");
    writeFile(leftover, "old");

    ASSERT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, 1);
    EXPECT_TRUE(QFileInfo::exists(leftover));

    auto otherWindow = makeClient(sim.port());
    ASSERT_EQ(run(*otherWindow, command(EnumPSCmd::getConfig)).response->code, 1);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

// The login data may replace the call at the end of a script. An override counts only if, once
// trimmed, it is exactly one of the library's entry calls; for anything else the command keeps its
// own call and a warning is logged.
TEST_F(PSClientTest, callOverridesOfTheLoginDataMayNameOnlyEntriesOfTheLibrary)
{
    struct Case {
        Json override;
        const char *expectedCall;
    };
    // Each case overrides getImage, whose own call is RunGetImage(). An accepted override may also
    // name another command's entry, as RunPushImage() does; a refused one shows by falling back to
    // RunGetImage().
    const Case cases[] = {
        {"RunGetImage()", "RunGetImage()"},
        {"  RunGetImage() \n", "RunGetImage()"},
        {"RunPushImage()", "RunPushImage()"},
        {"RunGetSelectionConfig()", "RunGetSelectionConfig()"},
        // Calls of Photoshop's own objects and of the script engine.
        {"app.quit()", "RunGetImage()"},
        {"Folder.myDocuments.remove()", "RunGetImage()"},
        {"eval()", "RunGetImage()"},
        {"$.evalFile()", "RunGetImage()"},
        {"alert(1)", "RunGetImage()"},
        // Near misses of an entry.
        {"runGetImage()", "RunGetImage()"},
        {"RunGetImageX()", "RunGetImage()"},
        {"RunGetImage", "RunGetImage()"},
        {"RunGetImage ()", "RunGetImage()"},
        {"RunGetImage(1)", "RunGetImage()"},
        {"PIXVANE_PARAMS.RunGetImage()", "RunGetImage()"},
        {"RunGetImage(); app.quit()", "RunGetImage()"},
        {"RunGetImage()\napp.quit()", "RunGetImage()"},
        {"RunGetImage() // ", "RunGetImage()"},
        // Not a text.
        {"", "RunGetImage()"},
        {42, "RunGetImage()"},
        {nullptr, "RunGetImage()"},
        {Json::array({"RunPushImage()"}), "RunGetImage()"},
        {Json{{"call", "RunPushImage()"}}, "RunGetImage()"},
    };
    // This storage is shared by the whole process, so the test empties it and switches it off
    // again at the end.
    ConsoleStorage &console = ConsoleStorage::shared();
    console.setEnabled(true);
    for (const Case &c : cases) {
        baseInfo->info.cmds = Json{{"getImage", c.override}};
        auto window = makeClient(sim.port());
        // Preparing the library may log lines of its own. The log is cleared after it, so the
        // warning looked for below must come from building the script.
        ASSERT_TRUE(runTask(window->checkEnvAndDownload()));
        console.clear();
        EXPECT_TRUE(window->runJSX(EnumPSCmd::getImage)->endsWith(QStringLiteral(" \n %1 \n").arg(QLatin1String(c.expectedCall))))
            << c.override.dump();
        // Works out from the input whether it should be accepted: "  RunGetImage() \n" trims to
        // the expected call and is, "app.quit()" differs from it and is not. The is_string() test
        // has to come first, since get<std::string>() throws on values such as 42 or null.
        const bool accepted = c.override.is_string() && QString::fromStdString(c.override.get<std::string>()).trimmed() == QLatin1String(c.expectedCall);
        const bool refusalLogged = std::any_of(console.logs().begin(), console.logs().end(), [](const LogItem &item) {
            return item.type == LogItemType::warn && item.message.contains(QStringLiteral("refused the script call override for getImage"));
        });
        // Exactly one of the two must hold: an accepted override logs no refusal, and a refused
        // one is never dropped silently.
        EXPECT_NE(accepted, refusalLogged) << c.override.dump();
        // Only the command named is replaced.
        EXPECT_TRUE(window->runJSX(EnumPSCmd::getConfig)->endsWith(QStringLiteral(" \n RunGetSelectionConfig() \n")));
    }
    console.clear();
    console.setEnabled(false);
}

// Keeps the list of permitted entries in step with the library. A function added to or removed
// from only one side makes the sorted lists differ.
TEST_F(PSClientTest, theEntriesAnOverrideMayNameAreThoseOfThePackagedLibrary)
{
    QFile packaged(QStringLiteral(":/assets/text/ps.jsx"));
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    // With the multiline option ^ matches at the start of each line, so definitions are found
    // throughout the file. "function RunGetImage(" gives RunGetImage; a name that starts with a
    // lower-case run is not collected.
    static const QRegularExpression entry(QStringLiteral("^\\s*function\\s+(Run[A-Z]\\w*)\\s*\\("),
                                          QRegularExpression::MultilineOption);
    QStringList defined;
    for (auto it = entry.globalMatch(QString::fromUtf8(packaged.readAll())); it.hasNext();)
        defined.append(it.next().captured(1));
    QStringList allowed = ScriptLibrary::entryFunctions();
    defined.sort();
    allowed.sort();
    EXPECT_EQ(defined, allowed);
}

// A script writes files where its parameters say, so the output folder and file names are checked
// before anything is sent. Each case must give an answer with code -2003, and the simulator must
// have received no script by the end.
TEST_F(PSClientTest, commandsOutsideTheExportRootAreRefusedWithoutSending)
{
    const QString root = PhotoshopSettings::exportRoot();
    QTemporaryDir elsewhere;
    QDir().mkpath(root);
    // A link inside the export root that leads out of it. Its path begins with the root like a
    // permitted one, so comparing texts alone would let it through.
    ASSERT_TRUE(QFile::link(elsewhere.path(), root + QStringLiteral("linked")));
    struct Case {
        QString folder;
        QString aiFile;
    };
    // The folder cases climb out with "..", use backslashes, follow the link, name the root
    // itself, are relative or lack the closing slash. In root + "1700/../../escape/" the first
    // ".." returns to the root and the second leaves it, which ends in a folder beside the root.
    // The last two cases have a proper folder, but a file name that climbs.
    const Case cases[] = {
        {root + QStringLiteral("../"), ExportFolder::aiFile},
        {root + QStringLiteral("1700/../../escape/"), ExportFolder::aiFile},
        {root + QStringLiteral("1700\\..\\..\\escape/"), ExportFolder::aiFile},
        {elsewhere.path() + QLatin1Char('/'), ExportFolder::aiFile},
        {root, ExportFolder::aiFile},
        {QStringLiteral("export/1700/"), ExportFolder::aiFile},
        {root + QStringLiteral("1700"), ExportFolder::aiFile},
        {root + QStringLiteral("linked/"), ExportFolder::aiFile},
        {root + QStringLiteral("linked/1700/"), ExportFolder::aiFile},
        {root + QStringLiteral("1700/"), QStringLiteral("../../../ai.png")},
        {root + QStringLiteral("1700/"), QStringLiteral("..")},
    };
    for (const Case &c : cases) {
        PSCmdEntity cmd = command(EnumPSCmd::getImage);
        cmd.params.outputFolder = c.folder;
        cmd.params.ai_file_name = c.aiFile;
        const auto answer = run(*client, cmd).response;
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->code, -2003) << c.folder.toStdString() << " " << c.aiFile.toStdString();
    }
    EXPECT_TRUE(sim.scripts().isEmpty());
}

// Only the config file is written here, so the command is refused although its folder is a
// permitted one. The code is the same -2003 as for a folder outside the export root.
TEST_F(PSClientTest, pushImageWithoutItsFilesIsRefusedWithoutSending)
{
    PSCmdEntity cmd = command(EnumPSCmd::pushImage);
    writeFile(cmd.params.outputFolder + ExportFolder::configFile, "{}");
    EXPECT_EQ(run(*client, cmd).response->code, -2003);
    EXPECT_TRUE(sim.scripts().isEmpty());
}

TEST_F(PSClientTest, aLibraryThatCannotBeReadAnswersNothingAndSendsNothing)
{
    ASSERT_TRUE(runTask(client->checkEnvAndDownload()));
    // Removed after the library was prepared: the client does not write it again for the next
    // command and finds the file gone. The outcome then has no response at all, unlike a failed
    // fetch, which answers -2002.
    QFile::remove(client->library().getIncludeFolder() + QStringLiteral("ps.jsx"));
    EXPECT_FALSE(run(*client, command(EnumPSCmd::getConfig)).response.has_value());
    EXPECT_TRUE(sim.scripts().isEmpty());
}

TEST_F(PSClientTest, withoutAPluginTheAnswerIsNotSentAtOnce)
{
    VirtualTimerService clock;
    // Installed before the client is made, so that the timers of the command run on this clock.
    clock.install();
    const ReservedPort nobody;
    auto lonely = makeClient(nobody.port());
    // No time passes on the clock: the answer does not wait for any poll.
    const auto answer = run(*lonely, command(EnumPSCmd::getConfig)).response;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, PSCmdResponseEntity::local(-2000));
    // No answer poll was started, since the script was never taken. Only the send's own limit may
    // still be pending.
    EXPECT_TRUE(onlySendLimitRuns(clock));
}

// Commands to a plug-in that takes the script and never answers, on a virtual clock; the test
// writes the callback file as the plug-in would.
class SilentPluginTest : public PSClientFixture {
protected:
    // The clock is installed after the simulator has started and before a test begins its first
    // command, so the polls and limits of the commands are all counted on it.
    void SetUp() override
    {
        PSClientFixture::SetUp();
        ASSERT_TRUE(sim.start(0));
        client = makeClient(sim.port());
        clock.install();
    }

    // The options are built in a lambda because the simulator takes them in its constructor, when
    // the member is initialised.
    PsSimulator sim{[] {
        PsSimulator::Options options;
        options.fault = PsSimulator::Fault::noAnswer;
        return options;
    }()};
    VirtualTimerService clock;
    std::unique_ptr<PSClient> client;
};

// Both commands share an export folder and so one callback file; only the tag tells their answers
// apart. The second command is answered first, to show that the first one leaves an answer with a
// foreign tag alone and goes on waiting.
TEST_F(SilentPluginTest, twoCommandsStartedInOneMillisecondEachReadTheirOwnAnswer)
{
    std::optional<PSClient::Outcome> first, second;
    int done = 0;
    auto runFirst = runInto(*client, command(EnumPSCmd::getConfig), first, done);
    auto runSecond = runInto(*client, command(EnumPSCmd::getConfig), second, done);
    // Both wait for their answers, each on its own poll.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return awaitingAnswers(clock, 2); }, 10000));
    ASSERT_EQ(sim.scripts().size(), 2);
    QStringList tags;
    for (const QString &script : sim.scripts())
        tags.append(QString::fromStdString(literalOf(script).value("callback_tag", "")));
    // The frozen clock gives both the same millisecond; the later command takes the next tag.
    tags.sort();
    // With the clock at T the tags must be time_T and time_T+1. They are sorted because the
    // scripts may arrive in either order; after sorting, the lower tag is that of the command
    // started first.
    ASSERT_EQ(tags, (QStringList{QStringLiteral("time_%1").arg(clock.nowMs()), QStringLiteral("time_%1").arg(clock.nowMs() + 1)}));
    const QString firstTag = tags[0];
    const QString secondTag = tags[1];

    const QString callbackPath = command(EnumPSCmd::getConfig).params.outputFolder + PSClient::callbackFileName;
    writeFile(callbackPath, callback(-1002, secondTag));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 1; }, 30000));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->response->code, -1002);
    EXPECT_EQ(second->cmd.params.callbackTag, secondTag);
    // Overwrites the second command's answer in the same file. That command has already ended, so
    // nobody still needs the old text.
    writeFile(callbackPath, callback(1, firstTag));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 2; }, 30000));
    EXPECT_EQ(first->response->code, 1);
    EXPECT_EQ(first->cmd.params.callbackTag, firstTag);
}

// The limit is noticed at a poll and has to be exceeded: when exactly 35000 ms have passed the
// command still waits, and one poll interval later it ends with -2001.
TEST_F(SilentPluginTest, withoutAnAnswerTheCommandTimesOutAfter35Seconds)
{
    std::optional<PSClient::Outcome> outcome;
    int done = 0;
    auto running = runInto(*client, command(EnumPSCmd::getConfig), outcome, done);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return awaitingAnswers(clock, 1); }, 10000));
    clock.advance(35000);
    // Lets everything the advance made due run first; without this, `done` could be 0 merely
    // because the command had not had its turn yet.
    TestSupport::drainEvents();
    EXPECT_EQ(done, 0);
    clock.advance(CallbackWaiter::pollIntervalMs);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 1; }, 30000));
    EXPECT_EQ(outcome->response, PSCmdResponseEntity::local(-2001));
}

// The plug-in has already taken the script, so the cancelled command cannot be reported as not
// sent. Its outcome has no response, whereas a cancel during the send answers PSCode::notSent.
TEST_F(SilentPluginTest, aCancelEndsTheWaitForTheAnswerAtOnce)
{
    auto cancel = std::make_shared<CancelToken>();
    std::optional<PSClient::Outcome> outcome;
    int done = 0;
    auto running = runInto(*client, command(EnumPSCmd::getConfig), outcome, done, cancel);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return awaitingAnswers(clock, 1); }, 10000));
    cancel->cancel(QStringLiteral("user cancel"));
    // No time passes on the clock.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 1; }, 30000));
    EXPECT_FALSE(outcome->response.has_value());
    EXPECT_TRUE(onlySendLimitRuns(clock));
}

// A plug-in that takes the script's call and holds it unanswered, as one does while Photoshop shows
// a modal dialog or its script engine hangs, until the test releases it. On a virtual clock: the 35 s
// the command waits for the script's answer never pass, and a send's limit passes only as the test
// moves the clock.
class HeldCallTest : public PSClientFixture {
protected:
    // Makes no client: each test makes its own with the send limit it needs, and must do so before
    // calling start().
    void SetUp() override
    {
        PSClientFixture::SetUp();
        ASSERT_TRUE(sim.start(0));
        clock.install();
    }

    void TearDown() override
    {
        // A case that stopped early leaves commands waiting on the plug-in: a plug-in going away
        // ends them before their client and outcomes go.
        sim.stop();
        // An expectation that does not stop the loop, so that the remaining commands are waited
        // for and the base class still cleans up. Commands that have already ended pass at once.
        for (const auto &command : commands)
            EXPECT_TRUE(TestSupport::waitUntil([&] { return command->done == 1; }, 30000));
        PSClientFixture::TearDown();
    }

    // What one running command writes to. The coroutine holds references to the outcome and the
    // count, so each record lives behind its own pointer and keeps its address when the vector
    // grows.
    struct Command {
        std::optional<PSClient::Outcome> outcome;
        int done = 0;
        QCoro::Task<> running;
    };

    // Starts a command of `client` without waiting for it.
    Command &start(std::shared_ptr<CancelToken> cancel = {})
    {
        commands.push_back(std::make_unique<Command>());
        Command &started = *commands.back();
        // The record is in place before this call, because the coroutine may run some way, even to
        // its end, before runInto returns.
        started.running = runInto(*client, command(EnumPSCmd::getConfig), started.outcome, started.done, std::move(cancel));
        return started;
    }

    PsSimulator sim{[] {
        PsSimulator::Options options;
        options.fault = PsSimulator::Fault::holdsCall;
        return options;
    }()};
    VirtualTimerService clock;
    std::unique_ptr<PSClient> client;
    std::vector<std::unique_ptr<Command>> commands;
};

// A held call must not block the window for good. The send ends as not sent when its limit falls
// due, and the same client can send again once the plug-in answers.
TEST_F(HeldCallTest, aHeldSendEndsAtItsLimitAsNotSent_andCommandsGoThroughOnceThePluginAnswers)
{
    // Far longer than the test waits: only the window's clock ends the send.
    constexpr int sendLimitMs = 60 * 1000;
    client = makeClient(sim.port(), CallbackWaiter::answerTimeoutMs, sendLimitMs);
    const Command &held = start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 1; }, 10000));
    // One millisecond short of the limit, at 59999, the command must still be waiting; the next
    // millisecond ends it.
    clock.advance(sendLimitMs - 1);
    TestSupport::drainEvents();
    EXPECT_EQ(held.done, 0);
    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return held.done == 1; }, 30000));
    const std::optional<PSCmdResponseEntity> response = held.outcome->response;
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(*response, PSCmdResponseEntity::local(PSCode::notSent));
    // The user reads that Photoshop did not take the command.
    EXPECT_EQ(PSCode::langKey(response, AIOperateKey::repaint), QStringLiteral("tip_error_jsx_no_ps"));
    // The simulator still counts the call as held: the client has given up, but the plug-in has
    // not answered.
    EXPECT_EQ(sim.heldCalls(), 1);
    // Nothing is left running: no limit of a send, no wait for an answer.
    EXPECT_EQ(clock.activeTimerCount(), 0);

    // The dialog is closed: the next command goes through.
    sim.release();
    const std::optional<PSCmdResponseEntity> next = run(*client, command(EnumPSCmd::getConfig)).response;
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->code, PSCode::success);
}

// The first send starts at 0 and the second at 100, so with a limit of 60000 they are due at 60000
// and 60100. The clock moves 59900 to end the first, then 99 with the second still waiting, then
// the last 1.
TEST_F(HeldCallTest, heldSendsStartedAtDifferentTimesEachEndAtTheirOwnLimit)
{
    constexpr int sendLimitMs = 60 * 1000;
    constexpr int apartMs = 100;
    client = makeClient(sim.port(), CallbackWaiter::answerTimeoutMs, sendLimitMs);
    const Command &first = start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 1; }, 10000));
    clock.advance(apartMs);
    const Command &second = start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 2; }, 10000));

    clock.advance(sendLimitMs - apartMs);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.done == 1; }, 30000));
    EXPECT_EQ(first.outcome->response, PSCmdResponseEntity::local(PSCode::notSent));
    clock.advance(apartMs - 1);
    TestSupport::drainEvents();
    EXPECT_EQ(second.done, 0);
    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.done == 1; }, 30000));
    EXPECT_EQ(second.outcome->response, PSCmdResponseEntity::local(PSCode::notSent));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// A limit left over from a cancelled send must not end a later one. The first would have been due
// at 60000; the second starts at 100 and is due at 60100, so it has to survive the moment between.
TEST_F(HeldCallTest, aSendStartedAfterAnEndedOneEndsAtItsOwnLimit)
{
    constexpr int sendLimitMs = 60 * 1000;
    constexpr int apartMs = 100;
    client = makeClient(sim.port(), CallbackWaiter::answerTimeoutMs, sendLimitMs);
    auto cancel = std::make_shared<CancelToken>();
    const Command &ended = start(cancel);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 1; }, 10000));
    cancel->cancel(QStringLiteral("user cancel"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ended.done == 1; }, 30000));

    clock.advance(apartMs);
    const Command &later = start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 2; }, 10000));
    // Where the ended send's limit would have fallen.
    clock.advance(sendLimitMs - apartMs);
    TestSupport::drainEvents();
    EXPECT_EQ(later.done, 0);
    clock.advance(apartMs);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return later.done == 1; }, 30000));
    EXPECT_EQ(later.outcome->response, PSCmdResponseEntity::local(PSCode::notSent));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// Covers a cancel at two moments: while the plug-in holds the call, and before the command begins.
// Both give PSCode::notSent.
TEST_F(HeldCallTest, aCancelEndsAHeldSendAtOnce_andACancelledCommandSendsNothing)
{
    // Far longer than the test waits: only the cancel ends the send.
    constexpr int sendLimitMs = 10 * 60 * 1000;
    client = makeClient(sim.port(), CallbackWaiter::answerTimeoutMs, sendLimitMs);
    auto cancel = std::make_shared<CancelToken>();
    const Command &cancelled = start(cancel);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.heldCalls() == 1; }, 10000));
    cancel->cancel(QStringLiteral("user cancel"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return cancelled.done == 1; }, 30000));
    EXPECT_EQ(cancelled.outcome->response, PSCmdResponseEntity::local(PSCode::notSent));

    // The token is the one cancelled above, so this command starts out cancelled. The simulator
    // still has just the one script, that of the held call.
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig), 20000, cancel).response, PSCmdResponseEntity::local(PSCode::notSent));
    EXPECT_EQ(sim.scripts().size(), 1);
}

// Release builds fetch the library from the CDN when the login data names a newer version.
class CdnFetchTest : public PSClientFixture {
protected:
    // The base SetUp resets the constants, so release mode has to be set after it; the server has
    // to listen before its address can be used. The base TearDown undoes both the mode and the CDN
    // variable.
    void SetUp() override
    {
        PSClientFixture::SetUp();
        ASSERT_TRUE(cdn.listen());
        ASSERT_TRUE(sim.start(0));
        Constants::setReleaseModeForTests(true);
        qputenv("PIXVANE_CDN_URL", cdn.baseUrl().toLocal8Bit());
        // The fetcher is given the authority that the local server's certificate belongs to, so
        // that the fetches run over real TLS.
        fetcher = std::make_shared<HttpsScriptFetcher>(QList<QSslCertificate>{TlsCdnDouble::authority()});
        baseInfo->info.versionJsx = 23;
        baseInfo->info.jsxList = {QStringLiteral("json2.js"), QStringLiteral("ps.jsx"), QStringLiteral("run.jsx")};
        baseInfo->domain = cdn.baseUrl();
        // A small library whose commands answer by themselves. ${padding} stands without quotes,
        // so its value must be filled in as a bare number for the literal to remain valid script.
        library = QStringLiteral("var P = /*pixvane:params*/{\"output_folder\": \"${output_folder}\", "
                                 "\"callback_file_name\": \"${callback_file_name}\", \"callback_tag\": \"${callback_tag}\", "
                                 "\"config_file_name\": \"${config_file_name}\", \"padding\": ${padding}}/*pixvane:params-end*/;")
            + QString::fromLatin1(answeringCommands);
        serveAll();
    }

    // Serves each listed file under the hash of its name. Only ps.jsx is stored packed and has to
    // be unpacked by the client; the others are plain text. Tests call this again to bring the
    // library back after clearing the server.
    void serveAll()
    {
        for (const QString &name : baseInfo->info.jsxList) {
            const QString stored = name == QLatin1String("ps.jsx") ? ScriptCipher::pack(library, ScriptCipher::key())
                                                                     : QStringLiteral("// ") + name;
            cdn.serve(QStringLiteral("/jsx/release/12/") + md5(name), stored.toUtf8());
        }
    }

    TlsCdnDouble cdn;
    PsSimulator sim{{}};
    QString library;
};

// Checks the requests the client makes, the folder it fills and, through the simulator, that the
// unpacked script really runs.
TEST_F(CdnFetchTest, libraryComesFromTheCdnUnderHashedNamesAndIsUnscrambled)
{
    auto client = makeClient(sim.port());
    PSCmdEntity cmd = command(EnumPSCmd::getConfig);
    const auto answer = run(*client, cmd).response;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, 1);

    QStringList expected;
    for (const QString &name : baseInfo->info.jsxList)
        expected.append(QStringLiteral("/jsx/release/12/%1?v=23").arg(md5(name)));
    // One request for each file, in the order of the login data's list, with the version 23 as the
    // query. The same version names the include folder, bin23.
    EXPECT_EQ(cdn.requests(), expected);
    EXPECT_EQ(client->library().getIncludeFolder(), TestSupport::dataDir() + QStringLiteral("/files/bin23/"));
    EXPECT_TRUE(sim.scripts().value(0).startsWith(QStringLiteral("var P = /*pixvane:params*/{\"output_folder\": \"")));
    EXPECT_TRUE(QFileInfo::exists(cmd.params.outputFolder + ExportFolder::configFile));

    // With the debug environment set, the client asks under /jsx/debug/. The files are served
    // under /jsx/release/ only, so preparing the library fails, and the path of the last request
    // is what counts.
    Constants::setDebugEnvForTests(true);
    cdn.clear();
    auto testBuild = makeClient(sim.port());
    EXPECT_FALSE(runTask(testBuild->checkEnvAndDownload()));
    EXPECT_TRUE(cdn.requests().last().startsWith(QStringLiteral("/jsx/debug/12/")));
}

TEST_F(CdnFetchTest, scriptsComeOnlyOverHttpsFromTheConfiguredCdn)
{
    const QString port = cdn.baseUrl().section(QLatin1Char(':'), 2).chopped(1);
    // Apart from the empty one, each address departs from the configured CDN in scheme, host or
    // port. Even localhost with the right port is refused: the host is compared as written, not by
    // where it leads.
    const QString refused[] = {
        QStringLiteral("http://127.0.0.1:%1/").arg(port),
        QStringLiteral("https://localhost:%1/").arg(port),
        QStringLiteral("https://127.0.0.1:1/"),
        QStringLiteral("https://cdn.evil.example/"),
        QString(),
    };
    for (const QString &domain : refused) {
        baseInfo->domain = domain;
        auto client = makeClient(sim.port());
        EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, -2002) << domain.toStdString();
    }
    baseInfo->domain = cdn.baseUrl();
    // Makes cdnDomain() throw. The command must turn that into the same -2002 and not let the
    // exception out.
    baseInfo->stored = false;
    auto client = makeClient(sim.port());
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, -2002);
    EXPECT_TRUE(cdn.requests().isEmpty());
    EXPECT_TRUE(sim.scripts().isEmpty());
}

// The configured CDN may move a file within itself, but a redirect must not lead the fetch to
// another host or port. Both other servers hold a valid library, so following such a redirect
// would show up as success.
TEST_F(CdnFetchTest, redirectsAreFollowedOnlyOnTheConfiguredCdn)
{
    // Other hosts that would serve the library if the fetch went there.
    TlsCdnDouble otherHost;
    TlsCdnDouble otherPort;
    ASSERT_TRUE(otherHost.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    ASSERT_TRUE(otherPort.listen());
    const QString mainPath = QStringLiteral("/jsx/release/12/") + md5(QStringLiteral("ps.jsx"));
    for (TlsCdnDouble *other : {&otherHost, &otherPort})
        other->serve(mainPath, ScriptCipher::pack(library, ScriptCipher::key()).toUtf8());
    cdn.serve(QStringLiteral("/moved") + mainPath, ScriptCipher::pack(library, ScriptCipher::key()).toUtf8());

    struct Case {
        QString location;
        int expectedCode;
    };
    // Base addresses end in a slash and mainPath begins with one, hence mid(1) to join them. The
    // third and fourth cases name the same target, once as a full address and once as a bare path.
    const Case cases[] = {
        {otherHost.baseUrl() + mainPath.mid(1), -2002},
        {otherPort.baseUrl() + mainPath.mid(1), -2002},
        {cdn.baseUrl() + QStringLiteral("moved") + mainPath, 1},
        {QStringLiteral("/moved") + mainPath, 1},
        {mainPath, -2002},  // a loop ends
    };
    for (const Case &c : cases) {
        cdn.redirect(mainPath, c.location);
        auto client = makeClient(sim.port());
        const auto answer = run(*client, command(EnumPSCmd::getConfig)).response;
        ASSERT_TRUE(answer.has_value()) << c.location.toStdString();
        EXPECT_EQ(answer->code, c.expectedCode) << c.location.toStdString();
    }
    // It is not enough that the fetch failed: the other servers must not have been contacted at
    // all. Of the five cases only the two that succeed reach /moved/, once each.
    EXPECT_TRUE(otherHost.requests().isEmpty());
    EXPECT_TRUE(otherPort.requests().isEmpty());
    EXPECT_EQ(cdn.requests().filter(QStringLiteral("/moved/")).size(), 2);
}

// A new library replaces the old one only when all its files have arrived. Until then the folder
// of the earlier fetch stays as it was, and the client that failed tries again with its next
// command.
TEST_F(CdnFetchTest, aFailedFetchLeavesNoHalfLibraryAndIsRetriedByTheNextCommand)
{
    // Another window fetched the whole library before.
    auto earlier = makeClient(sim.port());
    ASSERT_TRUE(runTask(earlier->checkEnvAndDownload()));
    const QString include = earlier->library().getIncludeFolder();
    writeFile(include + QStringLiteral("from-the-earlier-fetch"), "x");

    cdn.clear();
    // Just one of the three files can be fetched now, with a text of its own, so the fetch breaks
    // off part way and a mixed library would be recognised.
    cdn.serve(QStringLiteral("/jsx/release/12/") + md5(QStringLiteral("json2.js")), "// json2 of a newer library");
    auto client = makeClient(sim.port());
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, -2002);
    EXPECT_TRUE(QFileInfo::exists(include + QStringLiteral("from-the-earlier-fetch")));
    EXPECT_NE(readText(include + md5(QStringLiteral("json2.js"))), QStringLiteral("// json2 of a newer library"));
    // No second folder may remain beside bin23, neither from the broken fetch here nor after the
    // successful one below.
    EXPECT_EQ(QDir(include + QStringLiteral("..")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("bin23")});

    serveAll();
    // The same client as before, so the failure was not remembered as final. The marker disappears
    // because the whole folder is exchanged.
    EXPECT_EQ(run(*client, command(EnumPSCmd::getConfig)).response->code, 1);
    EXPECT_FALSE(QFileInfo::exists(include + QStringLiteral("from-the-earlier-fetch")));
    EXPECT_EQ(QDir(include + QStringLiteral("..")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("bin23")});
}

// Two commands start before any library is there. The different pids give them separate export
// folders, so their callback files cannot get in each other's way.
TEST_F(CdnFetchTest, commandsDuringAFetchWaitForItInsteadOfStartingAnother)
{
    auto client = makeClient(sim.port());
    std::optional<PSClient::Outcome> first, second;
    int done = 0;
    auto runA = runInto(*client, command(EnumPSCmd::getConfig, QStringLiteral("1700000000001")), first, done);
    auto runB = runInto(*client, command(EnumPSCmd::getConfig, QStringLiteral("1700000000002")), second, done);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 2; }, 20000));
    EXPECT_EQ(first->response->code, 1);
    EXPECT_EQ(second->response->code, 1);
    // As many requests as there are files: a second fetch would have doubled the number to six.
    EXPECT_EQ(cdn.requests().size(), baseInfo->info.jsxList.size());
}
