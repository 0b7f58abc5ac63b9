/*
 * Checks which pictures may be read from disk or fetched from an address to be sent as base64, and
 * which folders may be written in. The first fixture lays out a permitted data folder and a folder
 * beside it afresh for each test, and reads through a gate that is given the data folder alone.
 * The second fixture builds on that layout, adds a local HTTP server and fills the picture slots
 * of a small descriptor. The peer address table needs neither fixture. Colours tell the pictures
 * apart, so a comparison shows which one arrived.
 */
#include "engine/engine_file_gate.h"

#include "core/json.h"
#include "engine/peer_address.h"
#include "engine/descriptor_pictures.h"
#include "http_double_server.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes a 4 by 4 picture of a single colour in memory. The tests call it again with the same
// colour to get the bytes they expect, so they rely on equal pictures giving equal PNG bytes.
QByteArray pngBytes(QColor colour = Qt::green)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// ASSERT_TRUE leaves only this helper when the file can't be opened, and the caller goes on to its
// next line. The file is closed on return, so its bytes can be read by then.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A data folder the engines may read, and beside it a folder of the user's that they may not.
class EngineFileGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the folders first matters for the link one test makes: QFile::link doesn't
        // replace an existing file, so a leftover would make it fail. The folders must exist
        // before the files are written, as QFile creates none.
        for (const QString &dir : {root, outside}) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
        }
        writeFile(root + "/ori.png", pngBytes());
        writeFile(outside + "/private.png", pngBytes(Qt::red));
        writeFile(root + "/notes.txt", "not a picture");
    }

    // Runs the asynchronous read to its end, so the tests can compare a plain result.
    EngineFileGate::Read read(const QString &path) { return TestSupport::runTask(gate.readPicture(path)); }

    // Three steps up from here (g1, export, data) is the test data directory, which is how the
    // paths with "/../../../home" below arrive at `outside`.
    QString root = TestSupport::dataDir() + "/data/export/g1";
    QString outside = TestSupport::dataDir() + "/home";
    // GoogleTest builds a new fixture for each test, so a picture allowed by one test is not
    // allowed in the next.
    EngineFileGate gate{QStringList{TestSupport::dataDir() + "/data"}};
};

TEST_F(EngineFileGateTest, onlyPicturesOfTheProgramsFoldersOrPickedByTheUserAreRead)
{
    ASSERT_TRUE(QFile::link(outside + "/private.png", root + "/link.png"));
    struct Case {
        QString path;
        bool read;
    };
    // The fourth path begins with the text of `root` yet leads to `outside`, so comparing the
    // start of the unresolved path would let it through. The relative path is refused although it
    // names the folders and file that exist under the data folder.
    const Case cases[] = {
        {root + "/ori.png", true},
        {outside + "/private.png", false},
        // A link inside the folder to a file outside it is judged by where it leads.
        {root + "/link.png", false},
        {root + "/../../../home/private.png", false},
        {QStringLiteral("export/g1/ori.png"), false},
        {root + "/notes.txt", false},
        {root + "/missing.png", false},
        {root, false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        const EngineFileGate::Read result = read(c.path);
        // A read gives either a picture or a reason for refusing it, never both and never neither:
        // for `root` itself, a folder, there is no base64 and the refusal has text.
        EXPECT_EQ(result.base64.has_value(), c.read) << c.path.toStdString();
        EXPECT_EQ(result.refusal.isEmpty(), c.read) << c.path.toStdString();
    }
    EXPECT_EQ(*read(root + "/ori.png").base64, pngBytes().toBase64().toStdString());

    // This has to come after the table, whose second row expects the very same path to be refused.
    // The pick opens that one file although its folder stays outside the gate's folders.
    gate.allowPicked(outside + "/private.png");
    EXPECT_EQ(*read(outside + "/private.png").base64, pngBytes(Qt::red).toBase64().toStdString());
}

TEST_F(EngineFileGateTest, requestLogsAreWrittenOnlyInsideTheProgramsFolders)
{
    EXPECT_TRUE(gate.mayWriteIn(root));
    // This folder is never created, so the answer can't depend on the folder being there already.
    EXPECT_TRUE(gate.mayWriteIn(root + "/not-yet"));
    EXPECT_FALSE(gate.mayWriteIn(outside));
    EXPECT_FALSE(gate.mayWriteIn(root + "/../../../home"));
    EXPECT_FALSE(gate.mayWriteIn(QStringLiteral("export/g1")));
    EXPECT_FALSE(gate.mayWriteIn(QString()));
}

// An accepted address comes back as a base to which a path can be joined: blanks around it and a
// final slash are gone, while a path such as "/machine" and the capitals of the scheme stay.
TEST(PeerAddressTest, onlyHttpAddressesWithAHostAndNoUserPartAreUsed)
{
    // No value means the address is refused. In the fifth row the text before the at sign is a
    // user part, so the real host is what follows it. The row with a host and port but no scheme
    // is refused too.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"http://127.0.0.1:8081/machine", QStringLiteral("http://127.0.0.1:8081/machine")},
        {"https://gpu-7.example.com/", QStringLiteral("https://gpu-7.example.com")},
        {" HTTPS://gpu-7.example.com ", QStringLiteral("HTTPS://gpu-7.example.com")},
        {"http://user:pw@gpu-7.example.com", std::nullopt},
        {"http://gpu-7.example.com@evil.example", std::nullopt},
        {"http://gpu-7.example.com/?next=1", std::nullopt},
        {"http://gpu-7.example.com/#x", std::nullopt},
        {"ftp://gpu-7.example.com", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"http:///nohost", std::nullopt},
        {"gpu-7.example.com:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, base] : cases)
        EXPECT_EQ(PeerAddress::base(text), base) << text.toStdString();
}

// The style picture of art fusion may be an address; it is fetched and must be a picture too.
class DescriptorPicturesTest : public EngineFileGateTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so without this call the folders and
        // pictures of the base fixture would be missing.
        EngineFileGateTest::SetUp();
        ASSERT_TRUE(server.listen());
        server.route("/style.png", [](const RecordedRequest &) {
            return HttpDoubleServer::Answer{200, "image/png", pngBytes(Qt::blue)};
        });
        // The status is 200 here as well, so a check of the status alone would take this page for
        // a picture.
        server.route("/page.html", [](const RecordedRequest &) {
            return HttpDoubleServer::Answer{200, "text/html", "<html></html>"};
        });
    }

    // Each call starts from a new descriptor with empty slots, so nothing filled by one case is
    // left for the next. An exception from the filling comes out of here, which the test of
    // failures relies on.
    Json fill(const Json &params)
    {
        return TestSupport::runTask(DescriptorPictures(NetX(), files).fill(AIOperateKey::art_fusion, descriptor(), params));
    }
    // Two units with an empty picture each, the slots that the tests read back as units[0] and
    // units[1].
    static Json descriptor()
    {
        return Json{{"alwayson_scripts", {{"controlnet", {{"args", {{{"input_image", ""}}, {{"input_image", ""}}}}}}}}};
    }

    HttpDoubleServer server;
    // A gate of its own, apart from the inherited `gate`: a picture allowed on that one is not
    // thereby allowed here.
    std::shared_ptr<EngineFileGate> files = std::make_shared<EngineFileGate>(QStringList{TestSupport::dataDir() + "/data"});
};

TEST_F(DescriptorPicturesTest, theStylePictureComesFromItsAddressAndTheControlPictureFromItsFile)
{
    const Json filled = fill(Json{{"img", (root + "/ori.png").toStdString()},
                                  {"img1", (server.baseUrl() + "/style.png").toStdString()}});
    // The order is the reverse of the parameter names: "img1", the blue style picture, goes to the
    // first unit, and "img", the green file, to the second.
    const Json &units = filled["alwayson_scripts"]["controlnet"]["args"];
    EXPECT_EQ(units[0]["input_image"], pngBytes(Qt::blue).toBase64().toStdString());
    EXPECT_EQ(units[1]["input_image"], pngBytes().toBase64().toStdString());
    EXPECT_EQ(server.requestsTo("/style.png").size(), 1);
}

TEST_F(DescriptorPicturesTest, aPictureThatCannotBeHadStopsTheFilling)
{
    const std::string img = (root + "/ori.png").toStdString();
    // In turn: no control picture, a page in place of a picture, an address without a route, a
    // scheme other than http, a control file outside the permitted folder, an address as control
    // picture, and a null style picture. Each must throw rather than leave a slot empty.
    const Json cases[] = {
        Json{{"img1", (server.baseUrl() + "/style.png").toStdString()}},
        Json{{"img", img}, {"img1", (server.baseUrl() + "/page.html").toStdString()}},
        Json{{"img", img}, {"img1", (server.baseUrl() + "/missing.png").toStdString()}},
        Json{{"img", img}, {"img1", "ftp://127.0.0.1/style.png"}},
        Json{{"img", (outside + "/private.png").toStdString()}, {"img1", img}},
        // Only the style picture may be an address.
        Json{{"img", (server.baseUrl() + "/style.png").toStdString()}, {"img1", img}},
        Json{{"img", img}, {"img1", nullptr}},
    };
    for (const Json &params : cases)
        EXPECT_THROW(fill(params), DescriptorPictures::Error) << params.dump();
}

} // namespace
