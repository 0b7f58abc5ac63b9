// The simulated ExtendScript engine and scripting objects: they must refuse what Photoshop
// refuses and behave where Photoshop's behaviour trips scripts up, or the library's faults pass.
#include "extend_script_host.h"
#include "sim_photoshop.h"
#include "sim_picture_files.h"
#include "sim_scene.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes a document that sets just the basics. The other fields keep the defaults of
// SimScene::Document, so a test adds the resolution, zoom, selection or further layers itself
// before handing it to sceneOf().
SimScene::Document document(const char *name, QSize size, SimColorMode mode = SimColorMode::rgb, int bits = 8)
{
    SimScene::Document doc;
    doc.name = QString::fromLatin1(name);
    doc.size = size;
    doc.mode = mode;
    doc.bits = bits;
    return doc;
}

// The active argument is an index into documents, counted from 0. An empty list with the default 0
// stands for Photoshop with nothing open.
SimScene sceneOf(std::vector<SimScene::Document> documents, int active = 0)
{
    SimScene scene;
    scene.documents = std::move(documents);
    scene.active = active;
    return scene;
}

} // namespace

// Each test begins with one open 400 x 300 document in 8-bit RGB and calls open() when it needs
// another scene. Every run() builds a new host on the same photoshop object, so documents and
// preferences changed by one script are still changed for the next one, and the C++ side can
// inspect them in between. A script that depends on the ruler unit therefore sets it itself.
class ExtendScriptSim : public testing::Test {
protected:
    // Replaces the whole simulated application, so documents and settings left by earlier scripts
    // are gone.
    void open(const SimScene &scene) { photoshop = scene.build(); }

    ExtendScriptHost::Outcome run(const QString &script) { return ExtendScriptHost(photoshop).run(script); }

    // What the script printed with $.writeln, or "error: " and the error it stopped with.
    std::string printed(const QString &script)
    {
        // Only the console is emptied here. What earlier scripts did to the documents stays.
        photoshop.console.clear();
        const auto outcome = run(script);
        // On an error the lines printed before it are left out of the result, but they remain in
        // photoshop.console for a test that wants them.
        if (!outcome.completed)
            return "error: " + outcome.error.toStdString();
        // The console keeps its text split at the line ends, so output that ends with $.writeln
        // leaves an empty last piece. Dropping that piece makes two printed lines "a" and "b" come
        // back as "a|b", and a silent script as "".
        QStringList lines = photoshop.console;
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.join(QLatin1Char('|')).toStdString();
    }

    // Takes a single expression without a semicolon, since it becomes the argument of $.writeln.
    // If it throws, the result is the "error: " text of printed(), which then fails the comparison
    // in the test.
    std::string value(const QString &expression) { return printed(QStringLiteral("$.writeln(") + expression + QStringLiteral(");")); }

    SimPhotoshop photoshop = sceneOf({document("a.psd", {400, 300})}).build();
    QTemporaryDir folder;
};

// ExtendScript implements the third edition of ECMAScript, so a library that uses newer members
// fails in Photoshop. They have to be absent here too. Asking with typeof works for names that are
// not declared at all, because it gives "undefined" where a plain use would throw.
TEST_F(ExtendScriptSim, whatExtendScriptLacksIsNotThere)
{
    const char *missing[] = {"typeof JSON", "typeof [].indexOf", "typeof [].forEach", "typeof [].map", "typeof [].filter",
                             "typeof ''.trim", "typeof Object.keys", "typeof Object.create", "typeof Object.defineProperty",
                             "typeof Function.prototype.bind", "typeof Date.now", "typeof new Date().toISOString",
                             "typeof Array.isArray", "typeof Promise", "typeof Map", "typeof Symbol", "typeof Proxy",
                             "typeof Reflect", "typeof globalThis", "typeof ''.includes", "typeof Number.isInteger",
                             "typeof Math.trunc"};
    for (const char *expression : missing)
        EXPECT_EQ(value(QString::fromLatin1(expression)), "undefined") << expression;
    // The counterpart of the list above: members of the old language must survive, or scripts that
    // are right for Photoshop would fail here.
    const std::pair<const char *, const char *> kept[] = {
        {"typeof ''.substr", "function"},       {"typeof [].splice", "function"},   {"typeof Math.max", "function"},
        {"typeof encodeURIComponent", "function"}, {"typeof Error", "function"},    {"typeof Date.UTC", "function"},
        {"[3, 1, 2].sort().join()", "1,2,3"},  {"'a,b'.split(',').length", "2"},
    };
    for (const auto &[expression, expected] : kept)
        EXPECT_EQ(value(QString::fromLatin1(expression)), expected) << expression;
}

// In plain JavaScript a misspelt member reads as undefined and a misspelt assignment quietly makes
// a new property. Here both must stop the script with a message that names the type and the
// member.
TEST_F(ExtendScriptSim, aMemberThePhotoshopInterfaceLacksThrows)
{
    // The cases cover reading, calling and assigning an unknown name, writing a read-only
    // property, and giving a plain number where an enumeration value belongs. Both deleteLater and
    // objectName are members every QObject has, and they must not show through to scripts.
    const std::pair<const char *, const char *> cases[] = {
        {"app.activeDocument.nmae", "Document.nmae does not exist"},
        {"app.activeDocument.selection.selectAl()", "Selection.selectAl does not exist"},
        {"app.activeDocument.colour = 1", "Document.colour does not exist"},
        {"app.activeDocument.width = 5", "Document.width is read-only"},
        {"Units.PIXEL", "Units.PIXEL does not exist"},
        {"app.deleteLater()", "Application.deleteLater does not exist"},
        {"app.objectName", "Application.objectName does not exist"},
        {"new SolidColor().rgb.alpha = 1", "RGBColor.alpha does not exist"},
        {"app.preferences.rulerUnits = 1", "Units expected"},
    };
    // The scripts run without a try, so the error ends them and comes back through printed(). The
    // message is searched for rather than compared whole, as the outcome has "error: " in front of
    // it.
    for (const auto &[script, error] : cases) {
        const std::string outcome = printed(QString::fromLatin1(script));
        EXPECT_NE(outcome.find(error), std::string::npos) << script << " -> " << outcome;
    }
    // What the interface has works, and hands back the same objects.
    EXPECT_EQ(value(QStringLiteral("app.preferences.rulerUnits === Units.CM")), "true");
    // An enumeration value has two faces: as text it gives its qualified name, and with unary plus
    // it gives its number.
    EXPECT_EQ(value(QStringLiteral("String(Units.PIXELS) + ' ' + (+Units.PIXELS)")), "Units.PIXELS 1");
    // Identity matters because scripts compare documents with ===. Two wrappers around one
    // document would make that comparison false.
    EXPECT_EQ(value(QStringLiteral("app.activeDocument === app.documents[0]")), "true");
    EXPECT_EQ(value(QStringLiteral("app.activeDocument.layers[0].name")), "Background");
}

// Each case brings its own scene and a script that Photoshop would refuse. The error has to be an
// ordinary exception that the script can catch, with a number and a message.
TEST_F(ExtendScriptSim, photoshopsFailuresReachTheScriptAsErrors)
{
    struct Case {
        const char *what;
        SimScene scene;
        QString script;
        const char *error;
    };
    // This document has a selection, so when deselect() is refused below the reason can only be
    // that the document is not in front, not that there is nothing to deselect.
    SimScene::Document selected = document("s.psd", {200, 100});
    selected.selection = QRect(10, 10, 50, 50);
    // Holds just the arguments of saveAs(), and the cases add the call around it. The last
    // argument, true, asks for saving as a copy.
    const QString png = QStringLiteral("new File('%1/x.png'), new PNGSaveOptions(), true").arg(folder.path());
    const QString jpeg = QStringLiteral("new File('%1/x.jpg'), new JPEGSaveOptions(), true").arg(folder.path());
    // A scene with active 1 puts the second document in front, which leaves app.documents[0] as
    // the one behind. The region case passes four plain numbers as crop() takes them, while
    // select() wants an array of corner points.
    const Case cases[] = {
        {"no document", sceneOf({}), QStringLiteral("app.activeDocument"), "No such element"},
        {"no selection", sceneOf({document("a.psd", {200, 100})}), QStringLiteral("app.activeDocument.selection.bounds"),
         "No such element"},
        {"a document behind another", sceneOf({document("a.psd", {200, 100}), document("b.psd", {200, 100})}, 1),
         QStringLiteral("app.documents[0].flatten()"), "not the active document"},
        {"a selection behind another", sceneOf({selected, document("b.psd", {200, 100})}, 1),
         QStringLiteral("app.documents[0].selection.deselect()"), "not the active document"},
        {"PNG of CMYK", sceneOf({document("c.psd", {200, 100}, SimColorMode::cmyk)}),
         QStringLiteral("app.activeDocument.saveAs(") + png + QLatin1Char(')'), "PNG cannot hold a document in mode CMYK"},
        {"PNG of 32 bits", sceneOf({document("d.psd", {200, 100}, SimColorMode::rgb, 32)}),
         QStringLiteral("app.activeDocument.saveAs(") + png + QLatin1Char(')'), "PNG cannot hold a 32-bit document"},
        {"JPEG of 16 bits", sceneOf({document("e.psd", {200, 100}, SimColorMode::rgb, 16)}),
         QStringLiteral("app.activeDocument.saveAs(") + jpeg + QLatin1Char(')'), "JPEG holds 8 bits per channel"},
        {"a region given as bounds", sceneOf({document("f.psd", {200, 100})}),
         QStringLiteral("app.activeDocument.selection.select([10, 10, 50, 50])"), "Illegal argument"},
        {"a canvas change behind another", sceneOf({document("g.psd", {200, 100}), document("h.psd", {200, 100})}, 1),
         QStringLiteral("app.documents[0].resizeCanvas(300, 200)"), "not the active document"},
        {"an empty canvas", sceneOf({document("i.psd", {200, 100})}),
         QStringLiteral("app.activeDocument.resizeCanvas(0, 100)"), "Illegal argument"},
        {"a canvas anchor that is no AnchorPosition", sceneOf({document("j.psd", {200, 100})}),
         QStringLiteral("app.activeDocument.resizeCanvas(300, 200, 1)"), "Illegal argument"},
    };
    for (const Case &c : cases) {
        open(c.scene);
        // Without an exception the script prints "no error", so a case that wrongly succeeds shows
        // that text in the failure message instead of an empty one.
        const std::string outcome = printed(QStringLiteral("try { ") + c.script
                                            + QStringLiteral("; $.writeln('no error'); } catch (e) { $.writeln(e.number + ' ' + e.message); }"));
        EXPECT_NE(outcome.find(c.error), std::string::npos) << c.what << " -> " << outcome;
    }
}

// A missing include is not an exception: it ends the script from inside a try block without
// running the catch. A library cannot guard against it in the script itself.
TEST_F(ExtendScriptSim, aMissingIncludeStopsTheScriptWhereNoCatchSeesIt)
{
    const std::string outcome = printed(QStringLiteral("$.writeln('before');\n"
                                                      "try {\n"
                                                      "#include \"/no/such/part.js\"\n"
                                                      "} catch (e) { $.writeln('caught'); }\n"
                                                      "$.writeln('after');\n"));
    // The position counts lines of the script text: the first is the $.writeln, the second the
    // try, and the third the #include.
    EXPECT_NE(outcome.find("error: #include file not found: /no/such/part.js (script:3)"), std::string::npos) << outcome;
    // printed() gave back only the error, so the console is read directly. "before|" is the one
    // printed line and the empty piece after its line end. Neither 'caught' nor 'after' was
    // printed, while the statement ahead of the include did run.
    EXPECT_EQ(photoshop.console.join(QLatin1Char('|')), QStringLiteral("before|"));
}

TEST_F(ExtendScriptSim, includesResolveAsExtendScriptResolvesThem)
{
    // QFile does not create folders, so both levels must exist before write() is used.
    QDir(folder.path()).mkpath(QStringLiteral("parts/deeper"));
    // A failed ASSERT_TRUE leaves only this lambda, not the test. The test then goes on and fails
    // at its final comparison.
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // An included file has an include of its own, and one() calls two(), so the result is right
    // only if the nested one was followed as well.
    write(QStringLiteral("parts/one.js"), "#include \"deeper/two.js\"\nfunction one() { return 'one' + two(); }\n");
    write(QStringLiteral("parts/deeper/two.js"), "function two() { return 'two'; }\n");
    // The include path lists two folders parted by a semicolon. The first does not exist and has
    // to be passed over for one.js to be found in the second. The #target line must be accepted
    // without effect on the output.
    const QString script = QStringLiteral("#target photoshop\n#includepath \"%1/nowhere;%1/parts\"\n#include \"one.js\"\n"
                                          "$.writeln(one());\n")
                               .arg(folder.path());
    EXPECT_EQ(printed(script), "onetwo");
}

TEST_F(ExtendScriptSim, lengthsComeInTheRulerUnitTheScriptSet)
{
    // At 300 pixels per inch, 1200 pixels are 4 inches. All the expected lengths below follow from
    // that.
    SimScene::Document doc = document("a.psd", {1200, 600});
    doc.resolution = 300;
    open(sceneOf({doc}));
    // The user's ruler is in centimetres: "px" then means 1/72 inch, not the document's pixels.
    EXPECT_EQ(value(QStringLiteral("app.activeDocument.width.type")), "cm");
    // 4 inches times 72 make 288, not 1200. The value travels through centimetres, so it is
    // rounded before the comparison.
    EXPECT_EQ(value(QStringLiteral("Math.round(app.activeDocument.width.as('px'))")), "288");
    // With the ruler in pixels the width already is a pixel value, and as('px') hands it back
    // without going through inches.
    EXPECT_EQ(printed(QStringLiteral("app.preferences.rulerUnits = Units.PIXELS; $.writeln(app.activeDocument.width.as('px'));")),
              "1200");
    // Plain numbers are taken in the ruler unit too.
    EXPECT_EQ(printed(QStringLiteral("app.preferences.rulerUnits = Units.CM; app.activeDocument.crop([0, 0, 2.54, 2.54]);")), "");
    // 2.54 cm are 1 inch, which is 300 pixels at this resolution. Had the numbers been taken as
    // pixels, the crop would have left about 3 x 3.
    EXPECT_EQ(photoshop.active()->size(), QSize(300, 300));
    // A UnitValue stands alone, without a document, so its pixels are 72 to the inch. It can be
    // built from a number and a unit or from one text, with or without new.
    const std::pair<const char *, const char *> conversions[] = {
        {"new UnitValue(1, 'in').as('px')", "72"},
        {"UnitValue('2.54 cm').as('in')", "1"},
        {"String(new UnitValue(10, 'px'))", "10 px"},
        {"typeof new UnitValue(1, 'cm').as('mm')", "number"},
    };
    for (const auto &[expression, expected] : conversions)
        EXPECT_EQ(value(QString::fromLatin1(expression)), expected) << expression;
}

// Opening a file chooses its encoding again, so an encoding set before open() is lost. Scripts
// that write text beyond ASCII have to set it after open() and before the first write().
TEST_F(ExtendScriptSim, openDetectsAFilesEncodingAnew)
{
    const QString before = folder.filePath(QStringLiteral("before.txt"));
    const QString after = folder.filePath(QStringLiteral("after.txt"));
    // The two halves differ only in whether the encoding is set before or after open(). The script
    // prints nothing, so "" means that it ran to its end.
    ASSERT_EQ(printed(QStringLiteral("var f = new File('%1'); f.encoding = 'UTF-8'; f.open('w'); f.write('山水'); f.close();"
                                     "var g = new File('%2'); g.open('w'); g.encoding = 'UTF-8'; g.write('山水'); g.close();")
                          .arg(before, after)),
              "");
    QFile b(before), a(after);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    // The lost encoding cannot hold the two characters, and each was written as one question mark.
    EXPECT_EQ(b.readAll(), QByteArray("??"));
    EXPECT_EQ(a.readAll(), QStringLiteral("山水").toUtf8());
    // Reading detects UTF-8 by itself.
    EXPECT_EQ(printed(QStringLiteral("var r = new File('%1'); r.open('r'); $.writeln(r.encoding + ' ' + r.read());").arg(after)),
              "UTF-8 山水");
}

// The zoom is a fraction stored as a double without a unit, 0.25 for 25 percent. A script that
// reads it with the getter for unit values gets an error, not a number.
TEST_F(ExtendScriptSim, theViewsZoomIsAPlainDouble)
{
    SimScene::Document doc = document("a.psd", {400, 300});
    doc.zoom = 0.25;
    open(sceneOf({doc}));
    // Asks the action manager for one property of the target document: the property goes into the
    // reference first, then the document it belongs to. The text is put in front of each call
    // because get() runs a separate script each time.
    const QString reference = QStringLiteral("var ref = new ActionReference();"
                                             "ref.putProperty(charIDToTypeID('Prpr'), stringIDToTypeID('zoom'));"
                                             "ref.putEnumerated(charIDToTypeID('Dcmn'), charIDToTypeID('Ordn'), charIDToTypeID('Trgt'));"
                                             "var view = executeActionGet(ref);");
    auto get = [&](const char *call) { return printed(reference + QStringLiteral("$.writeln(") + QString::fromLatin1(call) + QStringLiteral(");")); };
    EXPECT_EQ(get("view.getDouble(stringIDToTypeID('zoom'))"), "0.25");
    EXPECT_EQ(get("view.getType(stringIDToTypeID('zoom')) === DescValueType.DOUBLETYPE"), "true");
    // The getter must match the stored type. No conversion is made, and the error names both the
    // type held and the type asked for.
    const std::string asUnit = get("view.getUnitDoubleValue(stringIDToTypeID('zoom'))");
    EXPECT_NE(asUnit.find("holds a DOUBLETYPE value, not a UNITDOUBLE"), std::string::npos) << asUnit;
    // The long and the short name of the same thing give one number, so scripts may mix the two
    // ways of writing an identifier.
    EXPECT_EQ(value(QStringLiteral("stringIDToTypeID('document') === charIDToTypeID('Dcmn')")), "true");
}

// Two traps in one test: add() does not put the layer on top of the stack, and after adding a
// channel, painting goes to that channel.
TEST_F(ExtendScriptSim, aNewLayerGoesDirectlyAboveTheActiveLayerAndANewChannelIsTargeted)
{
    // The scene now has Top above Background. The expected order from the top is Top, Layer 2,
    // Background, so the new layer went in above Background and below Top.
    SimScene::Document doc = document("a.psd", {200, 100});
    doc.layers.push_back({QStringLiteral("Top"), Qt::red, QRect(0, 0, 50, 50), true});
    open(sceneOf({doc}));
    EXPECT_EQ(printed(QStringLiteral("var d = app.activeDocument;"
                                     "$.writeln(d.artLayers.add().name + ' ' + d.layers[0].name + ' ' + d.layers[1].name);")),
              "Layer 2 Top Layer 2");

    // Index 2 is Background now that the new layer has moved it down. The pixels are copied here
    // to be compared after the fill.
    const SimRaster pixels = photoshop.active()->layers()[2].pixels;
    // The new channel becomes the only active one, which takes the colour channels out of reach of
    // later painting.
    EXPECT_EQ(printed(QStringLiteral("var d = app.activeDocument; var c = d.channels.add();"
                                     "$.writeln(d.activeChannels.length + ' ' + d.activeChannels[0].name);")),
              "1 Alpha 1");
    // Painting now goes into the channel, not into the layer.
    ASSERT_EQ(printed(QStringLiteral("var d = app.activeDocument; d.activeLayer = d.layers[2]; d.selection.selectAll();"
                                     "d.selection.fill(new SolidColor());")),
              "");
    // Choosing a layer in the script did not turn the target back to the layer: Background is as
    // it was, and the fill is found in the first added channel.
    EXPECT_TRUE(photoshop.active()->layers()[2].pixels == pixels);
    EXPECT_EQ(photoshop.active()->channels()[0].plane.pixelColor(5, 5).red(), 255);
}

// Closing a temporary copy does not bring back the document it was made from. Here the copy of
// a.psd was in front and b.psd follows it, so a script has to set app.activeDocument itself before
// it goes on.
TEST_F(ExtendScriptSim, closingTheFrontDocumentBringsItsNeighbourForward)
{
    open(sceneOf({document("a.psd", {200, 100}), document("b.psd", {200, 100})}, 0));
    EXPECT_EQ(printed(QStringLiteral("var copy = app.activeDocument.duplicate('copy');"
                                     "copy.close(SaveOptions.DONOTSAVECHANGES); $.writeln(app.activeDocument.name);")),
              "b.psd");
}

TEST_F(ExtendScriptSim, copiesCropsAndSavesWorkOnTheDocumentsPixels)
{
    SimScene::Document doc = document("a.psd", {300, 200});
    doc.layers.push_back({QStringLiteral("Square"), Qt::red, QRect(40, 40, 20, 20), true});
    doc.selection = QRect(20, 30, 100, 50);
    open(sceneOf({doc}));
    // Taken before the script runs, as the reference for the saved crop.
    const QImage shown = photoshop.active()->composite().toImage();
    const QString png = folder.filePath(QStringLiteral("crop.png"));
    // Has no extension, because saveAs() with Extension.LOWERCASE adds ".jpg". The file is read
    // back under that name below.
    const QString jpeg = folder.filePath(QStringLiteral("grey"));
    // The order matters: the PNG is saved before changeMode(), so it still has its colours, and
    // only the JPEG is grey. The second argument of duplicate() merges the layers, and crop()
    // takes left, top, right and bottom, which makes a 100 x 50 picture.
    ASSERT_EQ(printed(QStringLiteral("app.preferences.rulerUnits = Units.PIXELS;"
                                     "var copy = app.activeDocument.duplicate('c', true);"
                                     "copy.crop([10, 20, 110, 70]);"
                                     "copy.saveAs(new File('%1'), new PNGSaveOptions(), true, Extension.LOWERCASE);"
                                     "copy.changeMode(ChangeMode.GRAYSCALE);"
                                     "var o = new JPEGSaveOptions(); o.quality = 12;"
                                     "copy.saveAs(new File('%2'), o, true, Extension.LOWERCASE);")
                          .arg(png, jpeg)),
              "");
    // Both sides are brought to one pixel format, since images of different formats do not compare
    // equal. The region starts at 10, 20 as in the crop.
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), shown.copy(10, 20, 100, 50).convertToFormat(QImage::Format_RGB32));
    const QImage grey(jpeg + QStringLiteral(".jpg"));
    ASSERT_EQ(grey.size(), QSize(100, 50));
    EXPECT_TRUE(grey.isGrayscale());
    // Pixel 35, 25 of the crop was 45, 45 in the document, inside the red square that covers 40 to
    // 59. The expected grey comes from the simulator's own conversion, and the tolerance of 1
    // allows for JPEG and rounding.
    EXPECT_NEAR(qGray(grey.pixel(35, 25)), int(SimColor::fromRgb(SimColorMode::grayscale, 1, 0, 0)[0] * 255), 1);
    // The copy stays open in front; the document keeps its selection.
    EXPECT_EQ(photoshop.documents().size(), 2u);
    EXPECT_EQ(photoshop.document(1)->selectionBounds(), QRect(20, 30, 100, 50));
}

// Copies a merged 50 x 40 picture from one document and pastes it into the selection of another.
TEST_F(ExtendScriptSim, pasteIntoCentresOnTheSelectionAndMasksIt)
{
    SimScene::Document source = document("source.psd", {50, 40});
    source.layers.push_back({QStringLiteral("Blue"), Qt::blue, QRect(0, 0, 50, 40), true});
    SimScene::Document target = document("target.psd", {300, 200});
    target.selection = QRect(100, 100, 100, 80);
    open(sceneOf({source, target}, 0));
    // The target has to be made the active document before paste(), because selections and pasting
    // work on the document in front.
    ASSERT_EQ(printed(QStringLiteral("app.activeDocument.selection.selectAll(); app.activeDocument.selection.copy(true);"
                                     "app.activeDocument = app.documents[1];"
                                     "var layer = app.activeDocument.paste(true); layer.name = 'pasted';")),
              "");
    const SimDocument &doc = *photoshop.active();
    ASSERT_EQ(doc.layers().size(), 2u);
    EXPECT_EQ(doc.layers()[0].name, QStringLiteral("pasted"));
    // The selection's centre is 100 + 50 = 150 across and 100 + 40 = 140 down. Half the picture's
    // size taken off gives 125, 120. The picture keeps its size and is not stretched to the
    // selection.
    EXPECT_EQ(doc.layers()[0].pixels.contentBounds(), QRect(125, 120, 50, 40));
    EXPECT_EQ(doc.layers()[0].mask, doc.selection());
}

TEST_F(ExtendScriptSim, aCanvasChangeKeepsThePictureAtItsAnchorAndFillsOnlyTheBackground)
{
    struct Case {
        const char *anchor;
        QPoint square;  // where the 20 px square (at 40, 40 before) lies on the new canvas
    };
    // The canvas grows by 100 across and 50 down. A top left anchor shifts nothing, a bottom right
    // one shifts by all of it, from 40, 40 to 140, 90, and the middle by half, to 90, 65.
    const Case cases[] = {
        {"AnchorPosition.TOPLEFT", {40, 40}},
        {"AnchorPosition.BOTTOMRIGHT", {140, 90}},
        {"undefined", {90, 65}},  // the middle by default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.anchor);
        SimScene::Document doc = document("a.psd", {300, 200});
        doc.layers.push_back({QStringLiteral("Square"), Qt::red, QRect(40, 40, 20, 20), true});
        open(sceneOf({doc}));
        // The width carries its unit and the height is a plain number in the ruler unit; with the
        // ruler in pixels both mean document pixels. An anchor given as undefined counts as left
        // out.
        ASSERT_EQ(printed(QStringLiteral("app.preferences.rulerUnits = Units.PIXELS;"
                                         "app.activeDocument.resizeCanvas(new UnitValue(400, 'px'), 250, %1);")
                              .arg(QString::fromLatin1(c.anchor))),
                  "");
        const SimDocument &grown = *photoshop.active();
        ASSERT_EQ(grown.size(), QSize(400, 250));
        EXPECT_EQ(grown.layers()[0].pixels.contentBounds(), QRect(c.square, QSize(20, 20)));
        // The background is opaque everywhere, the new area white; the layer above is empty there.
        const QImage shown = grown.composite().toImage();
        EXPECT_EQ(QColor(shown.pixel(c.square + QPoint(10, 10))), QColor(Qt::red));
        // Picks a corner that lies in the added area. With the top left anchor the old picture
        // still begins at 0, 0, so the far corner is new; with the other two it has moved away
        // from 0, 0.
        const QPoint corner = c.square.x() == 40 ? QPoint(399, 249) : QPoint(0, 0);
        EXPECT_EQ(QColor(shown.pixel(corner)), QColor(Qt::white));
    }
}
