/*
 * Starts the peers a generation run needs and checks the picture it leaves in the simulated
 * document. The constructor gets the web service double listening, writes the engine and Photoshop
 * lists into the data folder and starts the simulator, whose port settings() then hands on. The
 * two geometry functions share one coordinate system, the document's pixels before it grows:
 * frameInDocument produces such a frame, and expectPlacedOverTheFrame measures the grown document
 * against it.
 */
#include "peers_for_generation.h"

#include "core/app_paths.h"
#include "core/json_file.h"
#include "model/ps_config.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

void writeWebServiceEngine(const HttpDoubleServer &sdServer, const QString &engineFile)
{
    // The constructor later writes the Photoshop list into this same folder without creating it,
    // so this call has to come first.
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    QDir().mkpath(usr);
    Json list = Json::array();
    list.push_back({{"id", "-9"}, {"engine", "server"}, {"name", nullptr}, {"curUse", false}, {"stableDiffusionCfg", {{"host", ""}}}});
    // The one entry with curUse set. Its engine and id match the file name the constructor passes
    // in, stable_diffusion_4711.json, so change them together.
    list.push_back({{"id", "4711"}, {"engine", "stable_diffusion"}, {"name", "Studio box"}, {"curUse", true},
                    {"stableDiffusionCfg", {{"host", sdServer.baseUrl().toStdString()}}}});
    EXPECT_TRUE(JsonFile::writeAtomic(usr + QStringLiteral("/ai_cfg.json"), QByteArray::fromStdString(Json{{"list", list}}.dump())));
    const Json file{{"stable_diffusion", {{"host", sdServer.baseUrl().toStdString()}, {"modelList", Json::array()}}},
                    {"advanceds", Json::object()}};
    EXPECT_TRUE(JsonFile::writeAtomic(engineFile, QByteArray::fromStdString(file.dump())));
}

QRectF frameInDocument(const PSConfig &exported, const QRectF &frame, const QRectF &picture)
{
    // One scale, taken from the width, serves both axes: 1000 exported pixels over a picture 250
    // units wide give 4 pixels per unit. The picture's width must not be zero.
    const double perUnit = exported.size[0] / picture.width();
    const QPointF area(exported.bounds[0] - exported.pos_ui[0], exported.bounds[1] - exported.pos_ui[1]);
    // With area.x() at 80 and 4 pixels per unit, a frame starting 50 units left of the picture
    // lands at 80 - 200 = -120, past the canvas's left edge.
    return QRectF(area + (frame.topLeft() - picture.topLeft()) * perUnit, frame.size() * perUnit);
}

void expectPlacedOverTheFrame(const SimDocument &document, const QSizeF &canvasBefore, const QRectF &frame,
                              const QString &layerName, const QString &resultFile)
{
    // Whole pixels against the frame's fractions: every edge lies under a pixel from where it
    // belongs, and the canvas grows by whole pixels too.
    const auto underAPixel = [](double a, double b) { return std::abs(a - b) < 1; };
    // Only growth at the left or top moves the origin. A frame from -120 to 900 on a canvas 1000
    // wide gives growLeft 120, an expected width of 1000 + 120 = 1120 and a layer starting at 0.
    const double growLeft = std::max(0.0, -frame.left()), growTop = std::max(0.0, -frame.top());
    ASSERT_TRUE(frame.left() < 0 || frame.top() < 0 || frame.right() > canvasBefore.width()
                || frame.bottom() > canvasBefore.height())
        << "the frame reaches past the canvas";
    EXPECT_PRED2(underAPixel, document.size().width(), std::max(canvasBefore.width(), frame.right()) + growLeft);
    EXPECT_PRED2(underAPixel, document.size().height(), std::max(canvasBefore.height(), frame.bottom()) + growTop);
    ASSERT_FALSE(document.layers().empty());
    const SimLayer &layer = document.layers().front();
    EXPECT_EQ(layer.name, layerName);
    const QRect placed = layer.pixels.contentBounds();
    const QRectF wanted = frame.translated(growLeft, growTop);
    EXPECT_PRED2(underAPixel, placed.left(), wanted.left());
    EXPECT_PRED2(underAPixel, placed.top(), wanted.top());
    // QRect::right() is left + width - 1, so a layer 100 wide at 0 reports 99; the added 1 makes
    // it comparable with QRectF's true edge.
    EXPECT_PRED2(underAPixel, placed.right() + 1, wanted.right());
    EXPECT_PRED2(underAPixel, placed.bottom() + 1, wanted.bottom());
    // The layer shows the result's pixels: its centre is the result's centre.
    const QImage result(resultFile);
    ASSERT_FALSE(result.isNull()) << resultFile.toStdString();
    const QImage shown = layer.pixels.withBits(8).withMode(SimColorMode::rgb).toImage();
    const QColor a = shown.pixelColor(placed.center());
    const QColor b = result.pixelColor(result.rect().center());
    // The limit is on the sum over three channels, so 8 off in each still passes.
    EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 24);
}

PeersForGeneration::PeersForGeneration(const SimScene &scene)
{
    // Listening comes before the engine files are written, since they carry the server's address.
    // The checks are EXPECTs because a constructor cannot use gtest's ASSERT macros; after a
    // failure the remaining steps still run.
    EXPECT_TRUE(sdServer.listen());
    writeWebServiceEngine(sdServer, AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json"));
    // A Photoshop in the list, as a set-up user has: the panel asks for one before it generates.
    const Json installed{{"path", "/opt/Adobe Photoshop 2024/Photoshop"}, {"name", "Adobe Photoshop 2024"},
                         {"dir", "/opt/Adobe Photoshop 2024"}, {"exec", "Photoshop"}};
    EXPECT_TRUE(JsonFile::writeAtomic(AppPaths::applicationSupportDir() + QStringLiteral("/Usr/photoshop_setting_config.json"),
                                      QByteArray::fromStdString(Json{{"photoshops", Json::array({installed})},
                                                                     {"current_name", "Adobe Photoshop 2024"},
                                                                     {"current_index", 0}}.dump())));
    PsSimulator::Options options;
    options.delayMs = 0;
    options.scene = scene;
    photoshop = std::make_unique<PsSimulator>(options);
    EXPECT_TRUE(photoshop->start(0));
}

std::vector<std::pair<QString, QString>> PeersForGeneration::settings() const
{
    std::vector<std::pair<QString, QString>> all = start.settings();
    all.emplace_back(QStringLiteral("PIXVANE_PS_PORT"), QString::number(photoshop->port()));
    return all;
}
