#include "net_fixture.h"

#include "net/auth_apis.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

class BackendDoubleProgramTest : public NetFixture {
};

// The program the demo runs: the real client logs in against it, and its fault switch holds.
TEST_F(BackendDoubleProgramTest, theDemoProgramServesTheBackend)
{
    const BackendDouble::User user = BackendDouble::demoUser();
    const std::pair<const char *, int> cases[] = {{"none", 1}, {"500", -11111}, {"not-json", -11112}};
    for (const auto &[fault, code] : cases) {
        SCOPED_TRACE(fault);
        QProcess program;
        program.start(QStringLiteral(PIXVANE_BACKEND_DOUBLE_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fault"), QString::fromLatin1(fault)});
        ASSERT_TRUE(program.waitForStarted());
        QString banner;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            banner += QString::fromUtf8(program.readAllStandardOutput());
            return banner.contains(QLatin1Char('\n'));
        }));
        const QRegularExpressionMatch address = QRegularExpression(QStringLiteral("on (http://127\\.0\\.0\\.1:\\d+)")).match(banner);
        ASSERT_TRUE(address.hasMatch()) << banner.toStdString();
        qputenv("PIXVANE_BACKEND_URL", address.captured(1).toUtf8());

        const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(user.account, user.password));
        EXPECT_EQ(login.code, code);
        EXPECT_EQ(login.isDataOK(), code == 1);

        program.kill();
        program.waitForFinished();
    }
}

} // namespace
