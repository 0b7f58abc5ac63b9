/*
 * Runs the calls that carry secrets against the server doubles, then searches two places for those
 * secrets: the captured log and the usage events that reached the sink. Each secret is first shown
 * to have been in play, or the search would prove nothing.
 */
#include "net_fixture.h"

#include "net/account_manager.h"
#include "net/ai_apis.h"
#include "net/ali_log.h"
#include "net/auth_apis.h"

namespace {

class SecretsInLogsTest : public NetFixture {
};

// The whole log of a login, a token login, a usage event about it and a cloud task polled until
// a machine is assigned: requests and answers are logged, the secrets in them are not.
TEST_F(SecretsInLogsTest, aLoginAndACloudTaskPollLogNoSecret)
{
    const BackendDouble::User user = BackendDouble::demoUser();
    const QString machineToken = QStringLiteral("mach-secret-0b9e4d71c2");
    AliLog usage(account);

    const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(user.account, user.password));
    ASSERT_TRUE(login.isDataOK());
    account->setLoginData(login.data);
    ASSERT_TRUE(drive(AuthApis(netx).login(EnumLoginType::Default, {}, {}, *account->getToken())).isOK());
    // Both events carry the token in their text, so it has to be taken out before they are logged
    // or sent.
    usage.Send(QStringLiteral("auth"), QStringLiteral("suc token=") + user.token);
    usage.Send(QStringLiteral("error_msg"), QStringLiteral("PlatformError(MainWindow): \nrequest with ") + user.token);

    const AIApis ai(netx);
    const BaseResponse<AiTaskInfo> task = drive(ai.submitTask(QStringLiteral("pixvane_txt2img"), Json{{"prompt", "cat"}}));
    ASSERT_TRUE(task.isDataOK());
    BaseResponse<AiMachineDetail> detail;
    // The second answer replaces the first and must hold the machine token, which is checked
    // below.
    for (int poll = 0; poll < 2; ++poll)
        detail = drive(ai.taskInfo(Json{{"task_id", task.data->taskId.toStdString()}}));
    ASSERT_TRUE(detail.isDataOK());
    ASSERT_EQ(detail.data->alToken, machineToken);
    driveUntil([this] { return logSink->events().size() == 2; }, 0);

    const QString log = capturedLog();
    // An empty log would pass the search for secrets, so the log must first show the poll and its
    // answer.
    EXPECT_TRUE(log.contains(QStringLiteral("post req url = ") + server.baseUrl() + QStringLiteral("/pixvane/api/aiTask/taskInfo")));
    EXPECT_TRUE(log.contains(QStringLiteral("ok url = ") + server.baseUrl() + QStringLiteral("/pixvane/api/aiTask/taskInfo")));
    EXPECT_TRUE(log.contains(QStringLiteral("阿里日志：")));
    QString events;
    // Events travel percent-encoded in the query; they are decoded so that a plain search finds a
    // secret in them.
    for (const RecordedRequest &request : server.requestsTo(QString::fromLatin1(LogSinkDouble::trackPath)))
        events += QString::fromUtf8(QByteArray::fromPercentEncoding(request.rawQuery)) + QLatin1Char('\n');
    ASSERT_EQ(logSink->events().size(), 2);

    for (const QString &secret : {user.token, user.password, backend->cdnToken(), machineToken}) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(log.contains(secret));
        EXPECT_FALSE(events.contains(secret));
    }
}

} // namespace
