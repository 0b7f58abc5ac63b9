#include "net_fixture.h"

#include "net/auth_apis.h"

#include <QProcess>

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
        const QString address = TestSupport::startDouble(
            program, QStringLiteral(PIXVANE_BACKEND_DOUBLE_PROGRAM),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fault"), QString::fromLatin1(fault)});
        ASSERT_FALSE(address.isEmpty());
        qputenv("PIXVANE_BACKEND_URL", address.toUtf8());

        const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(user.account, user.password));
        EXPECT_EQ(login.code, code);
        EXPECT_EQ(login.isDataOK(), code == 1);

        program.kill();
        program.waitForFinished();
    }
}

} // namespace
