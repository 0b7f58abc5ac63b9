/*
 * Runs the backend double as a separate process and talks to it with the real client classes. Each
 * run asks for port 0, takes the address the program ended up on, and puts it in
 * PIXVANE_BACKEND_URL before a request is made. One test checks how login reports the server's
 * faults; the other follows an upgrade from the version check through the https download to the
 * MD5 comparison.
 */
#include "net_fixture.h"

#include "core/download_files.h"
#include "net/auth_apis.h"
#include "net/file_download.h"
#include "net/index_apis.h"
#include "net/net_settings.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

class BackendDoubleProgramTest : public NetFixture {
};

// The program the demo runs: the real client logs in against it, and its fault switch holds.
TEST_F(BackendDoubleProgramTest, theDemoProgramServesTheBackend)
{
    const BackendDouble::User user = BackendDouble::demoUser();
    // Each fault is paired with the code the login must report. The two failures keep different
    // codes, so an error status can be told from a body that is not JSON, and only the run without
    // a fault yields usable data.
    const std::pair<const char *, int> cases[] = {{"none", 1}, {"500", -11111}, {"not-json", -11112}};
    for (const auto &[fault, code] : cases) {
        SCOPED_TRACE(fault);
        // The process belongs to one pass of the loop, since the fault is fixed by its start
        // arguments.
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

// The demo's upgrade: the version check offers an installer over https, which the program fetches
// once it trusts the double's test certificate (as scripts/run has it do), and whose bytes match
// the record's MD5.
TEST_F(BackendDoubleProgramTest, theDemoProgramOffersAnInstallerOverHttpsThatMatchesItsRecord)
{
    QProcess program;
    const QString address = TestSupport::startDouble(program, QStringLiteral(PIXVANE_BACKEND_DOUBLE_PROGRAM),
                                                     {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_FALSE(address.isEmpty());
    qputenv("PIXVANE_BACKEND_URL", address.toUtf8());
    const BaseResponse<NewVersionEntity> version = drive(IndexApis(netx).checkVersion(true));
    ASSERT_TRUE(version.isDataOK());
    const NewVersionEntity record = *version.data;
    EXPECT_TRUE(record.url.startsWith(QStringLiteral("https://127.0.0.1:"))) << record.url.toStdString();

    // The default TLS configuration is shared by the whole process, so it is kept here to be put
    // back after the download.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    qputenv("PIXVANE_EXTRA_CA_FILE", QByteArray(PIXVANE_TEST_CERTIFICATE));
    NetSettings::trustDevelopmentAuthorities();
    // The variable is needed only during the call above; clearing it keeps later tests from
    // picking up the test certificate.
    qunsetenv("PIXVANE_EXTRA_CA_FILE");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("setup.exe"));
    FileDownload download(netx);
    const FileDownload::Outcome outcome = drive(download.run(record.url, path));
    // Restored before the outcome is asserted: a failing ASSERT returns from the test at once and
    // would leave the certificate trusted for the tests that follow.
    QSslConfiguration::setDefaultConfiguration(before);
    ASSERT_EQ(outcome, FileDownload::Outcome::complete) << download.failureCode();
    const std::optional<QString> md5 = drive(DownloadFiles::fileMd5(path));
    // An empty optional means there is no digest to compare, so the test stops before
    // dereferencing it.
    ASSERT_TRUE(md5);
    EXPECT_TRUE(DownloadFiles::md5Matches(*md5, record.md5));

    program.kill();
    program.waitForFinished();
}

} // namespace
