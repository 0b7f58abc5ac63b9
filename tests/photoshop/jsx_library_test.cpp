// The script library of assets/jsx, filled and sent by the real client, run by the plug-in
// simulator's ExtendScript engine against simulated documents: what it writes is what the
// program reads, and what it changes in the documents is what a user sees.
#include "ps_client_fixture.h"
#include "support/test_support.h"

#include "ps_simulator.h"
#include "sim_scene.h"

#include "model/export_folder.h"
#include "photoshop/photoshop_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace {

// The picture a document shows, as an 8-bit RGB export holds it.
QImage shown(const SimDocument &document)
{
    return document.composite().withBits(8).withMode(SimColorMode::rgb).toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                std::abs(qBlue(p[col]) - qBlue(q[col]))});
        }
    }
    return largest;
}

QImage selectionMask(const SimDocument &document, QRect area)
{
    QImage mask = document.selection().copy(area);
    return mask.convertToFormat(QImage::Format_RGB32);
}

// What of a document a script may not change: its pixels, layers, channels, selection and mode.
void expectUnchanged(const SimDocument &before, const SimDocument &after, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.mode(), before.mode());
    EXPECT_EQ(after.bits(), before.bits());
    ASSERT_EQ(after.layers().size(), before.layers().size());
    for (std::size_t i = 0; i < before.layers().size(); ++i) {
        EXPECT_EQ(after.layers()[i].name, before.layers()[i].name);
        EXPECT_TRUE(after.layers()[i].pixels == before.layers()[i].pixels) << "layer " << i;
    }
    EXPECT_EQ(after.activeLayerId(), before.activeLayerId());
    EXPECT_EQ(after.channels().size(), before.channels().size());
    EXPECT_TRUE(after.componentsTargeted());
    EXPECT_EQ(after.selection(), before.selection());
}

// `color` as a document of `mode` holds it, shown in RGB.
QColor throughMode(SimColorMode mode, QColor color)
{
    const std::vector<double> channels = SimColor::fromRgb(mode, color.redF(), color.greenF(), color.blueF());
    double rgb[3];
    SimColor::toRgb(mode, channels.data(), rgb);
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

struct Kind {
    const char *name;
    SimColorMode mode;
    int bits;
};

} // namespace

class JsxLibraryEndToEnd : public PSClientFixture {
protected:
    void TearDown() override
    {
        client.reset();
        sim.reset();
        // Later cases of this process start from no exports and no script library.
        const QString exportRoot = PhotoshopSettings::exportRoot();
        QDir(exportRoot).removeRecursively();
        QDir(QFileInfo(exportRoot).path() + QStringLiteral("/files")).removeRecursively();
        PSClientFixture::TearDown();
    }

    // `answerLimitMs`: how long each command waits for the simulator's answer.
    void start(const SimScene &scene, int answerLimitMs = CallbackWaiter::answerTimeoutMs)
    {
        PsSimulator::Options options;
        options.scene = scene;
        sim = std::make_unique<PsSimulator>(options);
        ASSERT_TRUE(sim->start(0));
        client = makeClient(sim->port(), answerLimitMs);
        m_runLimitMs = answerLimitMs + 25000;
    }

    int send(const PSCmdEntity &cmd)
    {
        const auto answer = run(*client, cmd, m_runLimitMs).response;
        return answer ? answer->code : 0;
    }

    SimPhotoshop state() const
    {
        EXPECT_TRUE(sim->waitIdle(60000));
        return sim->snapshot();
    }

    // Exports the selection of the document in front: the command sent, and the geometry it wrote.
    std::pair<PSCmdEntity, std::optional<PSConfig>> exportSelection()
    {
        PSCmdEntity image = command(EnumPSCmd::getImage);
        EXPECT_EQ(send(image), 1);
        return {image, client->getPSConfig(configPathOf(image))};
    }
    static QString configPathOf(const PSCmdEntity &image) { return image.params.outputFolder + image.params.config_file_name; }

    static SimScene::Document document(QSize size, SimColorMode mode = SimColorMode::rgb, int bits = 8)
    {
        SimScene::Document doc;
        doc.size = size;
        doc.mode = mode;
        doc.bits = bits;
        return doc;
    }

    // A result of `size` whose part over the selection (pos_ui, pos_ui_size scaled to it) is
    // `inside` and whose padding is `outside`.
    static QImage result(QSize size, const PSConfig &config, QColor inside, QColor outside)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(outside);
        const double sx = size.width() / config.size[0], sy = size.height() / config.size[1];
        QPainter(&picture).fillRect(QRectF(config.pos_ui[0] * sx, config.pos_ui[1] * sy, config.pos_ui_size[0] * sx,
                                           config.pos_ui_size[1] * sy),
                                    inside);
        return picture;
    }

    std::unique_ptr<PsSimulator> sim;
    std::unique_ptr<PSClient> client;

private:
    int m_runLimitMs = 60000;
};

TEST_F(JsxLibraryEndToEnd, eachDocumentKindExportsItsSelectionAndTakesItsResult)
{
    const Kind kinds[] = {
        {"RGB 8", SimColorMode::rgb, 8},
        {"RGB 16", SimColorMode::rgb, 16},
        {"CMYK", SimColorMode::cmyk, 8},
        {"Grayscale", SimColorMode::grayscale, 8},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        SimScene scene;
        SimScene::Document doc = document({900, 700}, kind.mode, kind.bits);
        doc.zoom = 0.5;
        doc.selection = QRect(QPoint(200, 150), QPoint(599, 449));
        doc.ellipticSelection = true;
        scene.documents.push_back(doc);
        start(scene);
        const SimPhotoshop before = state();
        const SimDocument &original = *before.documents()[0];
        // The ellipse's rectangle, in pixels the selection touches, and with the padding of 6.
        const QRect selection = original.selectionBounds();
        const QRect area = selection.adjusted(-6, -6, 6, 6);
        const double left = selection.left(), top = selection.top(), right = selection.right() + 1.0,
                     bottom = selection.bottom() + 1.0;

        PSCmdEntity config = command(EnumPSCmd::getConfig);
        ASSERT_EQ(send(config), 1);
        const auto geometry = client->getPSConfig(config.params.outputFolder + config.params.config_file_name);
        ASSERT_TRUE(geometry.has_value());
        EXPECT_EQ(geometry->bounds, (QList<double>{left, top, right, bottom}));
        EXPECT_EQ(geometry->doc_size, (QList<double>{900, 700}));
        EXPECT_EQ(geometry->size, (QList<double>{right - left + 12, bottom - top + 12}));
        EXPECT_EQ(geometry->pos_ui, (QList<double>{6, 6}));
        EXPECT_EQ(geometry->pos_ui_size, (QList<double>{right - left, bottom - top}));
        EXPECT_EQ(geometry->zoom, 0.5);
        EXPECT_EQ(geometry->canvas_zoom, 0.5);

        PSCmdEntity image = command(EnumPSCmd::getImage);
        ASSERT_EQ(send(image), 1);
        const QImage picture(image.params.outputFolder + ExportFolder::originFile);
        const QImage mask(image.params.outputFolder + ExportFolder::maskFile);
        ASSERT_EQ(picture.size(), area.size());
        EXPECT_LE(largestDifference(picture, shown(original).copy(area)), 2);
        // The selection's rectangle within the export is what pos_ui names.
        EXPECT_LE(largestDifference(picture.copy(QRect(QPoint(6, 6), selection.size())), shown(original).copy(selection)), 2);
        ASSERT_EQ(mask.size(), area.size());
        EXPECT_LE(largestDifference(mask, selectionMask(original, area)), 24);
        EXPECT_GT(qGray(mask.pixel(area.width() / 2, area.height() / 2)), 250);  // the ellipse's centre
        EXPECT_LT(qGray(mask.pixel(12, 12)), 5);                                  // a corner of its rectangle

        const SimPhotoshop exported = state();
        ASSERT_EQ(exported.documents().size(), 1u);
        expectUnchanged(original, *exported.documents()[0], "after the export");
        EXPECT_EQ(exported.rulerUnits, SimPhotoshop::centimetres);
        EXPECT_EQ(exported.displayDialogs, SimPhotoshop::dialogsAll);

        // A result of the exported size: its selection part lands exactly on the selection.
        ASSERT_TRUE(result(area.size(), *geometry, Qt::red, Qt::blue).save(image.params.outputFolder + ExportFolder::aiFile));
        PSCmdEntity push = command(EnumPSCmd::pushImage);
        ASSERT_EQ(send(push), 1);
        const SimPhotoshop pushed = state();
        const SimDocument &target = *pushed.documents()[0];
        ASSERT_EQ(target.layers().size(), 2u);
        const SimLayer &layer = target.layers()[0];
        EXPECT_EQ(layer.name, QStringLiteral("Pixvane 1700000000001"));
        EXPECT_EQ(layer.pixels.contentBounds(), selection);
        const QImage after = shown(target);
        const QColor red = throughMode(kind.mode, Qt::red);
        EXPECT_TRUE(near(after.pixelColor(selection.center()), red)) << after.pixelColor(selection.center()).name().toStdString();
        // The layer covers the selection's rectangle, and nothing beyond it.
        EXPECT_TRUE(near(after.pixelColor(selection.topLeft()), red));
        EXPECT_TRUE(near(after.pixelColor(selection.bottomRight()), red));
        EXPECT_EQ(after.pixel(selection.topLeft() - QPoint(1, 1)), shown(original).pixel(selection.topLeft() - QPoint(1, 1)));
        EXPECT_EQ(pushed.rulerUnits, SimPhotoshop::centimetres);
        // The user's ellipse is selected as before, and no channel of the placement is left.
        EXPECT_TRUE(target.selection() == original.selection()) << "the selection changed";
        EXPECT_EQ(target.channels().size(), original.channels().size());
        EXPECT_TRUE(target.componentsTargeted());
        client.reset();
        sim.reset();
    }
}

TEST_F(JsxLibraryEndToEnd, exportingWithAnotherDocumentOpenLeavesBothAsTheyWere)
{
    SimScene scene;
    SimScene::Document a = document({800, 600});
    a.name = QStringLiteral("a.psd");
    a.selection = QRect(100, 100, 300, 200);
    SimScene::Document b = document({640, 480});
    b.name = QStringLiteral("b.psd");
    scene.documents = {a, b};
    scene.active = 0;
    start(scene);
    const SimPhotoshop before = state();

    PSCmdEntity image = command(EnumPSCmd::getImage);
    ASSERT_EQ(send(image), 1);
    EXPECT_TRUE(QFile::exists(image.params.outputFolder + ExportFolder::maskFile));

    const SimPhotoshop after = state();
    ASSERT_EQ(after.documents().size(), 2u);
    expectUnchanged(*before.documents()[0], *after.documents()[0], "a.psd");
    expectUnchanged(*before.documents()[1], *after.documents()[1], "b.psd");
    EXPECT_EQ(after.active()->name(), QStringLiteral("a.psd"));
}

TEST_F(JsxLibraryEndToEnd, theMaskHoldsTheSelectionWhateverLayersLieAboveTheActiveOne)
{
    SimScene scene;
    SimScene::Document doc = document({800, 600});
    doc.selection = QRect(QPoint(200, 200), QPoint(399, 349));
    // A visible red layer over part of the selection and beyond it; the background is active.
    doc.layers.push_back({QStringLiteral("Red"), Qt::red, QRect(QPoint(300, 100), QPoint(699, 499)), true});
    scene.documents.push_back(doc);
    start(scene);
    const SimPhotoshop before = state();

    PSCmdEntity image = command(EnumPSCmd::getImage);
    ASSERT_EQ(send(image), 1);
    const QImage mask(image.params.outputFolder + ExportFolder::maskFile);
    const QRect area(QPoint(194, 194), QSize(212, 162));
    ASSERT_EQ(mask.size(), area.size());
    EXPECT_LE(largestDifference(mask, selectionMask(*before.documents()[0], area)), 24);
    EXPECT_LT(qGray(mask.pixel(210, 3)), 5);  // under the red layer, outside the selection
    expectUnchanged(*before.documents()[0], *state().documents()[0], "the document");
}

TEST_F(JsxLibraryEndToEnd, aResultLandsInTheDocumentItWasExportedFrom)
{
    SimScene scene;
    SimScene::Document a = document({800, 600});
    a.name = QStringLiteral("a.psd");
    a.selection = QRect(QPoint(100, 100), QPoint(299, 249));
    // A visible layer over the background, which is the active layer.
    a.layers.push_back({QStringLiteral("Top"), Qt::yellow, QRect(0, 0, 800, 600), true});
    SimScene::Document b = document({800, 600});
    b.name = QStringLiteral("b.psd");
    b.selection = QRect(QPoint(400, 300), QPoint(599, 449));
    scene.documents = {a, b};
    start(scene);

    PSCmdEntity image = command(EnumPSCmd::getImage);
    ASSERT_EQ(send(image), 1);
    const auto geometry = client->getPSConfig(image.params.outputFolder + image.params.config_file_name);
    ASSERT_TRUE(result({212, 162}, *geometry, Qt::green, Qt::blue).save(image.params.outputFolder + ExportFolder::aiFile));
    // The user turns to the other document before the result comes.
    sim->runScript(QStringLiteral("app.activeDocument = app.documents[1];"));
    const SimPhotoshop before = state();
    ASSERT_EQ(before.active()->name(), QStringLiteral("b.psd"));

    PSCmdEntity push = command(EnumPSCmd::pushImage);
    ASSERT_EQ(send(push), 1);
    const SimPhotoshop after = state();
    const SimDocument &resultDocument = *after.documents()[0];
    ASSERT_EQ(resultDocument.layers().size(), 3u);
    // On top of every layer, where the user sees it.
    EXPECT_EQ(resultDocument.layers()[0].name, QStringLiteral("Pixvane 1700000000001"));
    EXPECT_EQ(resultDocument.layers()[0].pixels.contentBounds(), QRect(QPoint(100, 100), QPoint(299, 249)));
    EXPECT_TRUE(near(shown(resultDocument).pixelColor(200, 175), Qt::green));
    expectUnchanged(*before.documents()[1], *after.documents()[1], "b.psd");

    // Once that document is closed, the result goes nowhere else.
    sim->runScript(QStringLiteral("app.activeDocument = app.documents[0];"
                                  "app.activeDocument.close(SaveOptions.DONOTSAVECHANGES);"));
    const SimPhotoshop closed = state();
    ASSERT_EQ(closed.documents().size(), 1u);
    PSCmdEntity again = command(EnumPSCmd::pushImage);
    EXPECT_EQ(send(again), -1001);
    expectUnchanged(*closed.documents()[0], *state().documents()[0], "b.psd after the refused push");
}

TEST_F(JsxLibraryEndToEnd, anExpandResultCoversItsFrameAndTheCanvasGrowsWhereTheFrameReachesPast)
{
    SimScene scene;
    SimScene::Document doc = document({800, 600});
    doc.name = QStringLiteral("photo.psd");
    doc.selection = QRect(QPoint(200, 150), QPoint(599, 449));  // 400 x 300, centred at (400, 300)
    scene.documents = {doc};
    start(scene);
    auto [image, config] = exportSelection();
    ASSERT_TRUE(config);
    const QString configPath = configPathOf(image);
    const QImage before = shown(*state().active());

    // The expand editor's record: a frame of 1200 x 800 output pixels (the engine made half of
    // that, on a canvas padded to a multiple of 8), the picture's own pixels at 1:1, the frame's
    // centre 150 px left of and 100 px above the picture's. In the document that frame is
    // [-350, -200, 850, 600]: it reaches past the left, top and right edges.
    config->zoom = 0.5;
    config->size_expend = {600, 408};
    config->size_ai = {600, 400};
    config->extraData = Json{{"offset", {-150.0, -100.0}}, {"scale", 1.0}, {"anchor", {0.625, 0.625}}, {"fixScale", 1}};
    client->saveConfig(configPath, *config);
    // The engine's picture: four quadrants over the frame, so a shift or a flip of any side shows,
    // and the padding below in magenta. The result file is its frame, as the program cuts it.
    QImage engine(600, 408, QImage::Format_RGB32);
    engine.fill(Qt::magenta);
    QPainter painter(&engine);
    painter.fillRect(0, 0, 300, 200, Qt::red);
    painter.fillRect(300, 0, 300, 200, Qt::green);
    painter.fillRect(0, 200, 300, 200, Qt::blue);
    painter.fillRect(300, 200, 300, 200, Qt::yellow);
    painter.end();
    ASSERT_TRUE(engine.copy(0, 0, 600, 400).save(image.params.outputFolder + ExportFolder::aiFile));

    PSCmdEntity push = command(EnumPSCmd::pushImage);
    ASSERT_EQ(send(push), 1);
    const SimPhotoshop after = state();
    const SimDocument &grown = *after.active();
    ASSERT_EQ(grown.size(), QSize(1200, 800));
    ASSERT_EQ(grown.layers().size(), 2u);
    EXPECT_EQ(grown.layers()[0].name, QStringLiteral("Pixvane 1700000000001"));
    EXPECT_EQ(grown.layers()[0].pixels.contentBounds(), QRect(0, 0, 1200, 800));
    const QImage placed = shown(grown);
    struct Probe {
        QPoint at;
        QColor colour;
    };
    for (const Probe &probe : {Probe{{20, 20}, Qt::red}, Probe{{1180, 20}, Qt::green}, Probe{{20, 780}, Qt::blue},
                               Probe{{1180, 780}, Qt::yellow}, Probe{{590, 390}, Qt::red}, Probe{{610, 410}, Qt::yellow}})
        EXPECT_TRUE(near(placed.pixelColor(probe.at), probe.colour)) << probe.at.x() << "," << probe.at.y();
    // Under the result the picture kept its pixels, moved with the canvas' new left and top edges.
    const QImage background = grown.layers()[1].pixels.withBits(8).withMode(SimColorMode::rgb).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(largestDifference(background.copy(350, 200, 800, 600), before), 0);
    EXPECT_EQ(background.pixelColor(10, 10), QColor(Qt::white));
}

// An expand result placed at scales of the picture from 1 to 5.2 document pixels per output pixel
// of the editor. The engine's result is whole engine pixels of the frame, and at a large scale
// those lie more than a pixel from the frame's own edges: the layer is sized by the frame the
// editor recorded, so each edge lies within a pixel of where the frame puts it, and the canvas
// grows to the frame within a pixel too. Each frame is centred on a selection in the document's
// top left corner, so it reaches past the canvas' left and top edges and ends inside it on the
// right and below; its heights are ones whose engine rows round furthest from the frame.
TEST_F(JsxLibraryEndToEnd, anExpandResultLiesOnItsFrame_withinAPixel_atEveryScale)
{
    struct Case {
        double scale;
        QSizeF frame;    // output pixels of the editor
        QSize selection; // in the top left corner of a document twice its size
    };
    const Case cases[] = {
        {1.0, {1300.3, 729.5}, {780, 438}},
        {1.5, {1100.4, 633.5}, {990, 570}},
        {2.37, {700.2, 402.4}, {996, 572}},
        {3.66, {500.3, 281.9}, {1099, 619}},
        {5.2, {330.7, 187.0}, {1032, 583}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        SimScene scene;
        const QSize canvas = c.selection * 2;
        SimScene::Document doc = document(canvas);
        doc.selection = QRect(QPoint(0, 0), c.selection);
        scene.documents = {doc};
        start(scene);
        auto [image, config] = exportSelection();
        ASSERT_TRUE(config);
        const QString configPath = configPathOf(image);

        // What the editor's preparation records: the engine's long side 512 or 1024 pixels, the
        // short side padded to a multiple of 8, and the frame captured in whole engine pixels.
        const double outLong = std::max(c.frame.width(), c.frame.height());
        const double aiLong = outLong > 512 ? 1024 : 512;
        const double zoom = aiLong / outLong;
        const QSize captured(qRound(c.frame.width() * zoom), qRound(c.frame.height() * zoom));
        config->zoom = zoom;
        config->size_expend = {aiLong, std::ceil(c.frame.height() * zoom / 8) * 8};
        config->size_ai = {double(captured.width()), double(captured.height())};
        config->extraData = Json{{"offset", {0.0, 0.0}}, {"scale", c.scale}, {"anchor", {0.5, 0.5}}, {"fixScale", 1},
                                 {"frame", {c.frame.width(), c.frame.height()}}};
        client->saveConfig(configPath, *config);
        QImage result(captured, QImage::Format_RGB32);
        result.fill(Qt::magenta);
        ASSERT_TRUE(result.save(image.params.outputFolder + ExportFolder::aiFile));

        ASSERT_EQ(send(command(EnumPSCmd::pushImage)), 1);
        const SimPhotoshop after = state();
        const SimDocument &grown = *after.active();
        // The frame in the document before it grew: centred on the exported picture.
        const QSizeF frameSize = c.frame * c.scale;
        const QPointF centre(config->bounds[0] - config->pos_ui[0] + config->size[0] / 2,
                             config->bounds[1] - config->pos_ui[1] + config->size[1] / 2);
        QRectF frame(QPointF(), frameSize);
        frame.moveCenter(centre);
        ASSERT_LT(frame.left(), 0);
        ASSERT_LT(frame.top(), 0);
        ASSERT_LT(frame.right(), canvas.width());
        ASSERT_LT(frame.bottom(), canvas.height());
        const QRectF wanted = frame.translated(-frame.left(), -frame.top());
        const auto underAPixel = [](double a, double b) { return std::abs(a - b) < 1; };
        EXPECT_PRED2(underAPixel, grown.size().width(), canvas.width() - frame.left());
        EXPECT_PRED2(underAPixel, grown.size().height(), canvas.height() - frame.top());
        ASSERT_EQ(grown.layers().size(), 2u);
        const QRect placed = grown.layers()[0].pixels.contentBounds();
        EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
        EXPECT_PRED2(underAPixel, placed.right() + 1, wanted.right());
        EXPECT_PRED2(underAPixel, placed.bottom() + 1, wanted.bottom());
    }
}

TEST_F(JsxLibraryEndToEnd, an8192PixelSelectionIsExportedAndTakesItsResult)
{
    const int previousLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(512);
    SimScene scene;
    SimScene::Document doc = document({8192, 8192});
    doc.selection = QRect(0, 0, 8192, 8192);
    scene.documents.push_back(doc);
    // The simulator encodes and decodes 256 MB pictures in its scripts: on two busy cores an
    // answer takes longer than the program's 35 s, which this test does not measure.
    start(scene, 5 * 60000);

    PSCmdEntity image = command(EnumPSCmd::getImage);
    ASSERT_EQ(send(image), 1);
    QImageReader reader(image.params.outputFolder + ExportFolder::originFile);
    EXPECT_EQ(reader.size(), QSize(8192, 8192));

    QImage picture(8192, 8192, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(image.params.outputFolder + ExportFolder::aiFile, "PNG", 90));
    PSCmdEntity push = command(EnumPSCmd::pushImage);
    ASSERT_EQ(send(push), 1);
    const SimPhotoshop after = state();
    const SimDocument &target = *after.documents()[0];
    ASSERT_EQ(target.layers().size(), 2u);
    EXPECT_EQ(target.layers()[0].pixels.contentBounds(), QRect(0, 0, 8192, 8192));
    EXPECT_EQ(target.layers()[0].pixels.colorAt({4096, 4096}), (std::vector<double>{1.0, 0.0, 1.0}));
    QImageReader::setAllocationLimit(previousLimit);
}

TEST_F(JsxLibraryEndToEnd, aLibraryFileMissingFromTheIncludeFolderIsAnsweredAtOnce)
{
    qputenv("PIXVANE_JSX_DIR", PIXVANE_JSX_SOURCE_DIR);
    SimScene scene;
    SimScene::Document doc = document({640, 480});
    doc.selection = QRect(10, 10, 100, 100);
    scene.documents.push_back(doc);
    start(scene);
    PSCmdEntity first = command(EnumPSCmd::getConfig);
    ASSERT_EQ(send(first), 1);
    // The library's parts came through the include folder, not pasted in by the client.
    ASSERT_FALSE(sim->scripts().constLast().contains(QStringLiteral("function writeTextFile")));

    ASSERT_TRUE(QFile::remove(client->library().getIncludeFolder() + QStringLiteral("utils.js")));
    const auto answer = run(*client, command(EnumPSCmd::getConfig), 10000).response;
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->code, -1999);
    EXPECT_TRUE(answer->msg.contains(QStringLiteral("utils.js"))) << answer->msg.toStdString();
}

TEST_F(JsxLibraryEndToEnd, whatACommandCannotWorkOnIsAnsweredWithItsCode)
{
    struct Case {
        const char *what;
        std::vector<SimScene::Document> documents;
        EnumPSCmd cmd;
        int code;
    };
    const Case cases[] = {
        {"no document", {}, EnumPSCmd::getConfig, -1001},
        {"no selection", {document({640, 480})}, EnumPSCmd::getImage, -1002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SimScene scene;
        scene.documents = c.documents;
        start(scene);
        const SimPhotoshop before = state();
        PSCmdEntity cmd = command(c.cmd);
        EXPECT_EQ(send(cmd), c.code);
        EXPECT_FALSE(QFile::exists(cmd.params.outputFolder + ExportFolder::originFile));
        const SimPhotoshop after = state();
        ASSERT_EQ(after.documents().size(), before.documents().size());
        for (std::size_t i = 0; i < before.documents().size(); ++i)
            expectUnchanged(*before.documents()[i], *after.documents()[i], "the document");
        EXPECT_EQ(after.rulerUnits, SimPhotoshop::centimetres);
        client.reset();
        sim.reset();
    }
}
