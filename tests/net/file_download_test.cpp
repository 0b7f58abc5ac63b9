/*
 * Checks the helpers that deal with a download's name, address and digest, then runs whole
 * downloads from a local TLS server into a temporary folder. In FileDownloadTest a test first
 * serves a body, optionally with a fault, then connects follow() and runs the download. Afterwards
 * it compares the outcome, the recorded reports and the folder's contents. The fixture's trust
 * scope is what lets the client accept the local server, so the case of an untrusted certificate
 * stands outside the fixture.
 */
#include "core/download_files.h"
#include "download_double.h"
#include "net/file_download.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// A pattern that changes from byte to byte, so shifted or swapped pieces show up in a comparison.
// It starts 7, 38, 69 and wraps at 256: index 8 gives 255 and index 9 gives 30.
QByteArray bytes(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + 7) & 0xFF);
    return out;
}

// A file that cannot be opened reads as empty, so compare the result with a body that is not
// empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

struct NameCase {
    const char *url;
    const char *expected;
};

// Escapes are judged by what they decode to: %20 gives a usable space, while a decoded slash,
// backslash, colon or control character gives the fallback. So do the names "." and "..", and an
// empty one. A slash in the query is no part of the path, so x?dir=/a/b gives x.
TEST(DownloadFilesTest, safeFileName_keepsPlainNamesAndReplacesHostileOnes)
{
    const QString fallback = QStringLiteral("fallback.bin");
    const NameCase cases[] = {
        {"https://cdn.test/files/setup.exe?v=2", "setup.exe"},
        {"https://cdn.test/files/Pixvane%20Setup%201.2.exe", "Pixvane Setup 1.2.exe"},
        {"https://cdn.test/files/%E6%8F%92%E4%BB%B6.zip", "插件.zip"},
        {"https://cdn.test/x?dir=/a/b", "x"},
        {"https://cdn.test/files/..%2F..%2F.bashrc", "fallback.bin"},
        {"https://cdn.test/files/..%5Cwin.ini", "fallback.bin"},
        {"https://cdn.test/files/%2Fetc%2Fpasswd", "fallback.bin"},
        {"https://cdn.test/files/C%3Aevil.exe", "fallback.bin"},
        {"https://cdn.test/files/a%0Ab.exe", "fallback.bin"},
        {"https://cdn.test/files/a%7Fb.exe", "fallback.bin"},
        {"https://cdn.test/files/%2E%2E", "fallback.bin"},
        {"https://cdn.test/files/.", "fallback.bin"},
        {"https://cdn.test/files/", "fallback.bin"},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(DownloadFiles::safeFileName(QString::fromUtf8(c.url), fallback), QString::fromUtf8(c.expected))
            << c.url;
}

// With a second question mark, a.exe?sig=x?v=42, the version would become part of the value of
// sig.
TEST(DownloadFilesTest, versionedUrl_joinsWithAmpersandWhenTheAddressHasAQuery)
{
    EXPECT_EQ(DownloadFiles::versionedUrl(QStringLiteral("https://h/a.exe"), 42), QStringLiteral("https://h/a.exe?v=42"));
    EXPECT_EQ(DownloadFiles::versionedUrl(QStringLiteral("https://h/a.exe?sig=x"), 42),
              QStringLiteral("https://h/a.exe?sig=x&v=42"));
}

TEST(DownloadFilesTest, isHttps_acceptsOnlyHttpsWithAHost)
{
    EXPECT_TRUE(DownloadFiles::isHttps(QStringLiteral("https://cdn.test/a.exe")));
    EXPECT_FALSE(DownloadFiles::isHttps(QStringLiteral("http://cdn.test/a.exe")));
    EXPECT_FALSE(DownloadFiles::isHttps(QStringLiteral("ftp://cdn.test/a.exe")));
    // The scheme is right but the host is empty, so checking the prefix alone would not do.
    EXPECT_FALSE(DownloadFiles::isHttps(QStringLiteral("https:///a.exe")));
    EXPECT_FALSE(DownloadFiles::isHttps(QStringLiteral("/tmp/a.exe")));
}

TEST(DownloadFilesTest, md5_ofAFileOffTheUiThreadMatchesWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes, so the digest is taken over all of "abc".
    file.close();
    const std::optional<QString> digest = runTask(DownloadFiles::fileMd5(path));
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_TRUE(DownloadFiles::md5Matches(*digest, QStringLiteral("900150983CD24FB0D6963F7D28E17F72")));
    EXPECT_FALSE(DownloadFiles::md5Matches(*digest, QStringLiteral("900150983cd24fb0d6963f7d28e17f73")));
    // An empty expected digest is a mismatch, not a check to be skipped.
    EXPECT_FALSE(DownloadFiles::md5Matches(*digest, QString()));
    // A missing file gives no value, which keeps it apart from an empty file, whose digest exists.
    EXPECT_FALSE(runTask(DownloadFiles::fileMd5(dir.filePath(QStringLiteral("missing")))).has_value());
}

// A fresh server and folder for each test, with the reports of one download collected in two
// lists.
class FileDownloadTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // The fractions and texts of every report, in order.
    void follow(FileDownload &download)
    {
        // The download is also the context object, so the connection ends with it. Call follow()
        // before run(), or the first reports are missed.
        QObject::connect(&download, &FileDownload::progressed, &download, [this, &download] {
            fractions.append(download.progress().fraction);
            texts.append(download.progress().text);
        });
    }
    // The same file name that leftovers() leaves out; change both together.
    QString target() const { return dir.filePath(QStringLiteral("setup.exe")); }
    // Files the folder holds besides `target`: a partial body must never stay behind.
    QStringList leftovers() const
    {
        // Hidden files are listed too, so a partial file whose name starts with a dot is also
        // found.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("setup.exe"));
        return names;
    }

    // Declared before the server, so it is set up first and undone last, and the trust holds for
    // as long as the server exists.
    DownloadDouble::TrustScope trust;
    DownloadDouble server;
    QTemporaryDir dir;
    // Filled together with texts: entry i of both comes from the same report.
    QList<double> fractions;
    QStringList texts;
};

TEST_F(FileDownloadTest, knownSize_reportsFractionsAndEndsAtOneWithTheWholeFile)
{
    const QByteArray body = bytes(300 * 1024);
    server.serve(QStringLiteral("/setup.exe"), {body});
    FileDownload download{NetX()};
    follow(download);

    EXPECT_EQ(runTask(download.run(server.url(QStringLiteral("/setup.exe")), target())),
              FileDownload::Outcome::complete);

    EXPECT_EQ(readAll(target()), body);
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_EQ(texts.last(), QStringLiteral("100.0%"));
    // The bound leaves the last report out, so 1.0 may appear only at the end. Equal neighbours
    // are allowed: 0.4, 0.4, 1.0 passes, while 1.0, 1.0 fails.
    for (qsizetype i = 0; i + 1 < fractions.size(); ++i) {
        EXPECT_LT(fractions[i], 1.0) << "only the file in place counts as complete";
        EXPECT_LE(fractions[i], fractions[i + 1]);
    }
    EXPECT_TRUE(download.progress().sizeKnown);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(FileDownloadTest, unknownSize_showsTheBytesSoFarAndStillReachesOneHundredPercent)
{
    const QByteArray body = bytes(200 * 1024);
    server.serve(QStringLiteral("/setup.exe"), {body, DownloadDouble::Fault::unknownSize});
    FileDownload download{NetX()};
    follow(download);

    EXPECT_EQ(runTask(download.run(server.url(QStringLiteral("/setup.exe")), target())),
              FileDownload::Outcome::complete);

    EXPECT_EQ(readAll(target()), body);
    // The bytes so far, as they grow. How many steps show depends on how the body arrives: the
    // network layer reports progress at most every so often, and the last bytes may come with the
    // end, which shows as the percentage.
    QList<double> shownKb;
    for (const QString &text : std::as_const(texts)) {
        // Picks the reports that show an amount and skips the closing percentage. Cutting three
        // characters turns "120.5 KB" into 120.5.
        if (text.endsWith(QLatin1String(" KB")))
            shownKb.append(text.chopped(3).toDouble());
    }
    ASSERT_FALSE(shownKb.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(std::is_sorted(shownKb.begin(), shownKb.end())) << texts.join(QLatin1Char('|')).toStdString();
    // The body is 200 * 1024 bytes, so no report may show more than 200 KB.
    EXPECT_LE(shownKb.last(), 200.0);
    EXPECT_EQ(texts.last(), QStringLiteral("100.0%"));
    EXPECT_DOUBLE_EQ(download.progress().fraction, 1.0);
    EXPECT_EQ(download.progress().text, QStringLiteral("100.0%"));
}

TEST_F(FileDownloadTest, slowBody_arrivesWhole)
{
    const QByteArray body = bytes(50 * 1024);
    server.serve(QStringLiteral("/setup.exe"), {body, DownloadDouble::Fault::slow});
    FileDownload download{NetX()};
    follow(download);

    EXPECT_EQ(runTask(download.run(server.url(QStringLiteral("/setup.exe")), target())),
              FileDownload::Outcome::complete);
    EXPECT_EQ(readAll(target()), body);
    EXPECT_GE(fractions.size(), 3) << "the pieces come as separate reports";
}

// A row with served false gets no route, which the server answers with 404. A code of 0 means the
// failure code is not checked.
struct FailureCase {
    const char *name;
    DownloadDouble::Fault fault;
    bool served;
    int code;
};

TEST_F(FileDownloadTest, failures_leaveNoFileAndAnEarlierFileAsItWas)
{
    const FailureCase cases[] = {
        {"not found", DownloadDouble::Fault::none, false, 404},
        {"dropped connection", DownloadDouble::Fault::dropMidBody, true, 0},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own file and route: "not found" becomes not_found.exe, served as
        // /not_found.exe.
        const QString path = dir.filePath(QStringLiteral("%1.exe").arg(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString route = QStringLiteral("/") + QFileInfo(path).fileName();
        if (c.served)
            server.serve(route, {bytes(400 * 1024), c.fault});
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // The download must not touch this content until it has a whole file to put in its place.
        earlier.write("earlier");
        earlier.close();

        FileDownload download{NetX()};
        EXPECT_EQ(runTask(download.run(server.url(route), path)), FileDownload::Outcome::failed);
        // A dropped connection is no status answer, so its row leaves the code open.
        if (c.code != 0) {
            EXPECT_EQ(download.failureCode(), c.code);
        }
        EXPECT_FALSE(download.isRunning());
        EXPECT_EQ(readAll(path), QByteArray("earlier"));
        // leftovers() leaves out only setup.exe, so this file would otherwise be reported at the
        // end as a partial one.
        QFile::remove(path);
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(FileDownloadTest, httpAddress_isRefusedWithoutARequest)
{
    // A real listening server, so a request sent in spite of the refusal would be recorded.
    HttpDoubleServer plain;
    ASSERT_TRUE(plain.listen());
    FileDownload download{NetX()};

    EXPECT_EQ(runTask(download.run(plain.baseUrl() + QStringLiteral("/setup.exe"), target())),
              FileDownload::Outcome::refused);
    EXPECT_TRUE(plain.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(FileDownloadTest, destroyingTheDownloadMidway_cancelsItAndLeavesNoPartialFile)
{
    server.serve(QStringLiteral("/setup.exe"), {bytes(400 * 1024), DownloadDouble::Fault::slow});
    // Held by pointer so that the test can destroy it while run() is still being awaited.
    auto download = std::make_unique<FileDownload>(NetX());
    std::optional<FileDownload::Outcome> outcome;
    // The lambda captures nothing because the closure is a temporary that is gone after this
    // statement, while the coroutine goes on. Parameters live in the coroutine's frame: the
    // strings as copies, the download and the result as references to objects of the test.
    auto running = [](FileDownload &d, QString url, QString path,
                      std::optional<FileDownload::Outcome> &out) -> QCoro::Task<> {
        out = co_await d.run(url, path);
    }(*download, server.url(QStringLiteral("/setup.exe")), target(), outcome);
    // Waits for the first bytes, so that the download is destroyed in the middle of the body and
    // not before it began.
    ASSERT_TRUE(waitUntil([&] { return download->progress().received > 0; }));
    // Shows that a partial file really is open; without this the check for no open files below
    // could pass for nothing.
    ASSERT_FALSE(TestSupport::openFilesUnder(dir.path()).isEmpty()) << "the body is written as it comes";

    download.reset();
    // A window ends its downloads as it goes, when its loop may not turn again: by then the
    // partial file is let go (on the pool, which the application waits for as it ends).
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(TestSupport::openFilesUnder(dir.path()).isEmpty())
        << TestSupport::openFilesUnder(dir.path()).join(QLatin1Char(' ')).toStdString();

    // Destroying the download must not leave its awaiter hanging: the coroutine still gets an
    // outcome, and it is cancelled, not failed.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, FileDownload::Outcome::cancelled);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// Uses no fixture, since FileDownloadTest would bring its trust scope along. The address is https
// and so passes the check that refuses plain http; the run then ends as failed, not refused.
TEST(FileDownloadTrustTest, aServerWhoseCertificateIsNotTrusted_isRefusedWithoutAFile)
{
    DownloadDouble server;
    ASSERT_TRUE(server.listen());
    server.serve(QStringLiteral("/setup.exe"), {bytes(1024)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.exe"));
    FileDownload download{NetX()};

    EXPECT_EQ(runTask(download.run(server.url(QStringLiteral("/setup.exe")), path)), FileDownload::Outcome::failed);
    EXPECT_FALSE(QFile::exists(path));
    // The server saw no request, so the client gave up before it sent one.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/setup.exe")).isEmpty());
}
