/*
 * Checks the records stored with a generated picture and the export folder they live in. Params,
 * PSConfig and the image list item are compared as exact JSON text, so key order and number form
 * (6.0 against 6) are part of what is tested, next to how leniently each one reads. The folder
 * tests work on temporary directories and cover how paths are built, which folders count as inside
 * the export root, and how the geometry file is read and saved.
 */
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/generate_history.h"
#include "model/image_list_item.h"
#include "model/params.h"
#include "model/ps_config.h"
#include "model/typed_json.h"

#include "core/app_paths.h"

#include "support/test_support.h"

#include "raw_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Mixes whole, fractional and negative numbers and leaves several lists empty, so a round trip
// meets each form. The keys inside extraData are deliberately not in alphabetical order, which
// shows whether their order survives.
PSConfig sampleConfig()
{
    PSConfig c;
    c.type = "selection";
    c.sizeType = "custom";
    c.padding = 6;
    c.zoom = 0.6667;
    c.canvas_zoom = 1;
    c.canvas_horizontal = -12.5;
    c.canvas_vertical = 40;
    c.bounds = {10, 20, 110, 220};
    c.doc_size = {1920, 1080};
    c.size = {112, 212};
    c.size_ai = {512, 768};
    c.pos_center = {60.5, 120};
    c.extraData = Json::parse(R"({"layer":"Layer 1","ids":[3,1]})");
    return c;
}

TEST(ParamsTest, emptyRecordWritesItsSixteenKeysInOrder)
{
    // The number forms differ by field: padding is a real (0.0), while is_follow_size, amplify and
    // the two zeros of input_size are integers. A new record follows the size (1) and has the type
    // repaint.
    EXPECT_EQ(Params().toJson().dump(),
              R"({"pid":"","type":"repaint","include_folder":"","callback_tag":"","padding":0.0,)"
              R"("is_follow_size":1,"input_size":[0,0],"amplify":1,"output_folder":"","callback_file_name":"",)"
              R"("config_file_name":"","origin_file_name":"","mask_file_name":"","extend_file_name":"",)"
              R"("extend_ori_file_name":"","ai_file_name":""})");
}

TEST(ParamsTest, generationRecordOfThePanel)
{
    AIParamsEntity entity;
    entity.pid = "1700000000000";
    entity.operateKey = AIOperateKey::text_to_pic;
    entity.upscalingResize = 4;
    const Params p = Params::forGeneration(entity, "/data/export/1700000000000/");
    // Without following, text_to_pic takes the panel's own 512 x 512, written as reals, and
    // is_follow_size is 0. The folder and the picture file names are filled in, while the callback
    // and include fields stay empty.
    EXPECT_EQ(p.toJson().dump(),
              R"({"pid":"1700000000000","type":"text_to_pic","include_folder":"","callback_tag":"","padding":6.0,)"
              R"("is_follow_size":0,"input_size":[512.0,512.0],"amplify":4,)"
              R"("output_folder":"/data/export/1700000000000/","callback_file_name":"",)"
              R"("config_file_name":"config.json","origin_file_name":"ori.png","mask_file_name":"mask.jpg",)"
              R"("extend_file_name":"extend.jpg","extend_ori_file_name":"extend_ori.png","ai_file_name":"ai.png"})");

    entity.followSelection = true;
    entity.selectionSize = {300, 200};
    const Params following = Params::forGeneration(entity, "/x/");
    EXPECT_EQ(following.is_follow_size, 1);
    EXPECT_EQ(following.input_size.dump(), "[300.0,200.0]");

    entity.operateKey = AIOperateKey::repaint;
    entity.followSelection = false;
    // repaint is generated at the selection's size in any case, so the flag is 1 although
    // followSelection is false.
    EXPECT_EQ(Params::forGeneration(entity, "/x/").is_follow_size, 1);
}

TEST(ParamsTest, placeholderTextForms)
{
    struct Case {
        Json value;
        const char *text;
    };
    // Strings come out without quotes and reals keep their ".0". Lists have a space after the
    // comma, unlike dump(), which would write [512.0,768.0].
    const Case cases[] = {
        {"D:/export/1/", "D:/export/1/"},
        {1, "1"},
        {6.0, "6.0"},
        {6.5, "6.5"},
        {0.1, "0.1"},
        {Json::array({512.0, 768.0}), "[512.0, 768.0]"},
        {Json::array({0, 0}), "[0, 0]"},
        {Json::array(), "[]"},
        {"text_to_pic", "text_to_pic"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Params::textForm(c.value), c.text) << c.value.dump();
}

TEST(ParamsTest, readsLenientlyAndUnknownOperationIsRepaint)
{
    // Each value has a type other than the usual one: a number becomes the pid text, "6.5" and "2"
    // become numbers and true becomes 1. "512" is not a list, so input_size is empty, and null
    // reads as an empty name.
    const Params p = Params::fromJson(Json::parse(
        R"({"pid":1700000000000,"type":"warp","padding":"6.5","is_follow_size":true,"input_size":"512",)"
        R"("amplify":"2","ai_file_name":null})"));
    EXPECT_EQ(p.pid, "1700000000000");
    EXPECT_EQ(p.type, AIOperateKey::repaint);
    EXPECT_EQ(p.padding, 6.5);
    EXPECT_EQ(p.is_follow_size, 1);
    EXPECT_EQ(p.input_size, Json::array());
    EXPECT_EQ(p.amplify, 2);
    EXPECT_EQ(p.ai_file_name, "");
    EXPECT_EQ(Params::fromJson(Json::object()).type, AIOperateKey::repaint);
    // Reading is not the same as a new record: Params() has is_follow_size 1, but a record without
    // the key reads as 0.
    EXPECT_EQ(Params::fromJson(Json()).is_follow_size, 0);
}

TEST(ParamsTest, roundTripKeepsRecordAndBytes)
{
    AIParamsEntity entity;
    entity.pid = "42";
    entity.operateKey = AIOperateKey::line_draft_coloring;
    entity.selectionSize = {640, 480};
    Params p = Params::forGeneration(entity, "C:/Users/a b/export/42/");
    p.includeFolder = "C:/files/bin23/";
    p.callbackTag = "time_1700000000123";
    p.callbackFileName = "runCallback.json";
    // The default record has integer zeros in input_size and the other one has reals, so both
    // number forms go through the trip. Comparing the text as well catches a changed form or key
    // order.
    for (const Params &record : {Params(), p}) {
        const std::string text = record.toJson().dump();
        const Params back = Params::fromJson(Json::parse(text));
        EXPECT_EQ(back, record);
        EXPECT_EQ(back.toJson().dump(), text);
    }
}

TEST(PSConfigTest, writesNineteenKeysInOrderWithEveryNumberReal)
{
    PSConfig c;
    c.bounds = {10, 20, 110, 220};
    c.padding = 6;
    // Lists that were not set are written as [] instead of being left out, and the whole numbers
    // given above come out as reals.
    EXPECT_EQ(c.toJson().dump(),
              R"({"type":"","sizeType":"","padding":6.0,"zoom":0.0,"canvas_zoom":0.0,"canvas_horizontal":0.0,)"
              R"("canvas_vertical":0.0,"bounds":[10.0,20.0,110.0,220.0],"doc_size":[],"size":[],"size_ai":[],)"
              R"("size_expend":[],"size_expend_ori":[],"pos_ui":[],"pos_ui_size":[],"pos_center":[],"pos_lt":[],)"
              R"("pos_rb":[],"extra_data":{}})");
}

TEST(PSConfigTest, readsNumbersFromWhateverThePlugInWrote)
{
    // A single value converts where it can: true gives 1, "6.5" gives 6.5 and "wide" gives 0.
    // Inside a list, "word", true and null each become 0 but keep their place, so the 3 in
    // doc_size stays at index 3. A text in place of a list gives an empty list, and extra_data
    // that is not an object gives an empty object.
    const PSConfig c = PSConfig::fromJson(Json::parse(
        R"({"type":7,"padding":true,"zoom":"6.5","canvas_zoom":"wide","canvas_vertical":3,)"
        R"("bounds":["10","20","110","220"],"doc_size":["word",true,null,3,2.5,"-1e2"],"size":"12",)"
        R"("extra_data":[1]})"));
    EXPECT_EQ(c.type, "7");
    EXPECT_EQ(c.padding, 1.0);
    EXPECT_EQ(c.zoom, 6.5);
    EXPECT_EQ(c.canvas_zoom, 0.0);
    EXPECT_EQ(c.canvas_vertical, 3.0);
    EXPECT_EQ(c.bounds, QList<double>({10, 20, 110, 220}));
    EXPECT_EQ(c.doc_size, QList<double>({0, 0, 0, 3, 2.5, -100}));
    EXPECT_TRUE(c.size.isEmpty());
    EXPECT_TRUE(c.pos_rb.isEmpty());
    EXPECT_EQ(c.extraData, Json::object());
    EXPECT_EQ(PSConfig::fromJson(Json()), PSConfig());
}

TEST(PSConfigTest, roundTripKeepsRecordAndBytes)
{
    const PSConfig c = sampleConfig();
    const std::string text = c.toJson().dump();
    const PSConfig back = PSConfig::fromJson(Json::parse(text));
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.toJson().dump(), text);
    // The nested keys must keep the order layer, ids; sorted keys would put ids first.
    EXPECT_NE(text.find(R"("extra_data":{"layer":"Layer 1","ids":[3,1]})"), std::string::npos);
}

TEST(ImageListItemTest, pathsInTheExportFolder)
{
    ImageListItem item;
    item.params.outputFolder = "D:/export/123/";
    item.params.ai_file_name = "ai.png";
    item.params.config_file_name = "config.json";
    EXPECT_EQ(item.aiImg(), "D:/export/123/ai.png");
    // The resized picture has no field of its own: its name is the AI file name behind "resize_".
    EXPECT_EQ(item.resizeImg(), "D:/export/123/resize_ai.png");
    EXPECT_EQ(item.configPath(), "D:/export/123/config.json");
}

TEST(ImageListItemTest, roundTripKeepsNestedRecordsInOrder)
{
    ImageListItem item;
    AIParamsEntity entity;
    entity.pid = "99";
    item.params = Params::forGeneration(entity, "/d/export/99/");
    item.pid = "99";
    item.isHover = true;
    item.psConfig = sampleConfig();
    const std::string text = item.toJson().dump();
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check.
    EXPECT_EQ(text.rfind(R"({"params":{"pid":"99","type":"text_to_pic",)", 0), 0u);
    EXPECT_NE(text.find(R"(},"pid":"99","isHover":true,"psConfig":{"type":"selection",)"), std::string::npos);
    const ImageListItem back = ImageListItem::fromJson(Json::parse(text));
    EXPECT_EQ(back, item);
    EXPECT_EQ(back.toJson().dump(), text);

    GenerateHistory history;
    // One filled and one empty item, so the list is tested with both ends of what an item can
    // hold.
    history.list = {item, ImageListItem()};
    const std::string historyText = history.toJson().dump();
    EXPECT_EQ(GenerateHistory::fromJson(Json::parse(historyText)).toJson().dump(), historyText);
}

TEST(ImageListItemTest, nullRecordsReadAsDefaultsAndMistypedValuesAreRefused)
{
    const ImageListItem item = ImageListItem::fromJson(Json::parse(R"({"params":null,"pid":"1","psConfig":null})"));
    // Compared with a record read from {} and not with Params(), because the two differ in
    // is_follow_size (0 against 1).
    EXPECT_EQ(item.params, Params::fromJson(Json::object()));
    EXPECT_EQ(item.psConfig, PSConfig());
    EXPECT_FALSE(item.isHover);

    // The item itself is strict where Params is lenient: a numeric pid is refused here, though
    // Params turns one into text. An empty list is no substitute for a record either. tryRead
    // reports the refusal as false with an error text.
    for (const char *json : {R"({"params":5})", R"({"psConfig":"x"})", R"({"pid":5})", R"({"isHover":"true"})",
                             R"({"params":[]})"}) {
        QString error;
        EXPECT_FALSE(TypedJson::tryRead<ImageListItem>([&] { return ImageListItem::fromJson(Json::parse(json)); },
                                                       &error))
            << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

TEST(ExportFolderTest, pathUsesForwardSlashesAndEndsWithOne)
{
    // The doubled backslashes are C++ escapes, so the input has single ones, and each must become
    // a forward slash.
    EXPECT_EQ(ExportFolder::pathFor("C:\\Users\\ann\\AppData\\Roaming\\Pixvane", "1700000000000"),
              "C:/Users/ann/AppData/Roaming/Pixvane/export/1700000000000/");
    EXPECT_EQ(ExportFolder::pathFor("/home/ann/.local/share/Pixvane", "7"), "/home/ann/.local/share/Pixvane/export/7/");
}

TEST(ExportFolderTest, outputFolderIsCreatedOnceUnderTheSupportFolder)
{
    const QString path = ExportFolder::getOutputFolder("1700000000000");
    EXPECT_EQ(path, AppPaths::applicationSupportDir() + "/export/1700000000000/");
    ASSERT_TRUE(QFileInfo(path).isDir());
    // The file serves as a marker: it would be gone if the second call recreated or emptied the
    // folder.
    RawFile::write(path + "ori.png", "picture");
    EXPECT_EQ(ExportFolder::getOutputFolder("1700000000000"), path);
    EXPECT_EQ(RawFile::read(path + "ori.png"), "picture") << "a second call leaves the folder as it is";
}

TEST(ExportFolderTest, aFolderLiesInsideTheRootOnlyWhereTheDiskPutsIt)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString root = base + "/export";
    ASSERT_TRUE(QDir().mkpath(root + "/real/1700"));
    ASSERT_TRUE(QDir().mkpath(base + "/outside"));
    // Four links under the root: "out" leads to an existing folder outside, "in" to a folder
    // inside, and the two dangling ones to targets outside that do not exist.
    ASSERT_TRUE(QFile::link(base + "/outside", root + "/out"));
    ASSERT_TRUE(QFile::link(root + "/real", root + "/in"));
    ASSERT_TRUE(QFile::link(base + "/nowhere", root + "/dangling"));
    ASSERT_TRUE(QFile::link(base + "/outside/1700", root + "/danglingOut"));

    struct Case {
        QString folder;
        bool inside;
    };
    // Links count by their target: in/1900 means real/1900 and is inside even before it exists,
    // while out/1700 lands outside. The root itself is not inside itself. Paths with "." or ".."
    // are refused even when they would end up inside, as real/../1800 would, and so is a relative
    // path. export-other begins with the same text as the root, so a plain prefix comparison would
    // wrongly accept it.
    const Case cases[] = {
        {root + "/real/1700/", true},
        {root + "/1800/", true},
        {root + "/a/b/c/", true},
        {root + "\\1800\\", true},
        {root + "/in/1700/", true},
        {root + "/in/1900/", true},
        {root + "/out/", false},
        {root + "/out/1700/", false},
        {root + "/out/1700/deeper/", false},
        {root + "/dangling/", false},
        {root + "/dangling/1700/", false},
        {root + "/danglingOut/", false},
        {root + "/", false},
        {root + "/../outside/", false},
        {root + "/real/../1800/", false},
        {root + "/./1800/", false},
        {base + "/outside/", false},
        {base + "/export-other/", false},
        {"export/1700/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportFolder::liesInside(c.folder, root), c.inside) << c.folder.toStdString();

    // Before the first generation neither the root nor the folder exists.
    EXPECT_TRUE(ExportFolder::liesInside(base + "/later/export/1700/", base + "/later/export"));
    // A root that is itself a link (a data folder moved elsewhere) holds what lies in its target.
    EXPECT_TRUE(ExportFolder::liesInside(root + "/in/1700/", root + "/in"));
    EXPECT_TRUE(ExportFolder::liesInside(root + "/in/2000/", root + "/in"));
}

TEST(ExportFolderTest, readingTheGeometryFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/config.json";

    // A file that does not exist is a third result: there is no config, but it is not a failure
    // either.
    const ExportFolder::ConfigRead missing = ExportFolder::getPSConfig(path);
    EXPECT_FALSE(missing.config.has_value());
    EXPECT_FALSE(missing.failed());

    struct Case {
        const char *content;
        bool failed;
    };
    // JSON null and {} both give a config with defaults. Cut-off JSON, a list, a bare text and an
    // empty file are failures and give no config.
    const Case cases[] = {
        {"null", false}, {"{}", false}, {R"({"bounds":["1","2","3","4"]})", false},
        {"{\"bounds\":[1,", true}, {"[1,2]", true}, {"\"text\"", true}, {"", true},
    };
    for (const Case &c : cases) {
        RawFile::write(path, c.content);
        const ExportFolder::ConfigRead read = ExportFolder::getPSConfig(path);
        EXPECT_EQ(read.failed(), c.failed) << c.content;
        EXPECT_EQ(read.config.has_value(), !c.failed) << c.content;
    }
    RawFile::write(path, "null");
    EXPECT_EQ(*ExportFolder::getPSConfig(path).config, PSConfig());
}

TEST(ExportFolderTest, savedGeometryReadsBackByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/config.json";
    // An older file is put there first, so saving has to replace its content completely.
    RawFile::write(path, R"({"type":"old"})");
    const PSConfig c = sampleConfig();
    ASSERT_TRUE(ExportFolder::saveConfig(path, c));
    EXPECT_EQ(RawFile::read(path), QByteArray::fromStdString(c.toJson().dump()));
    EXPECT_EQ(*ExportFolder::getPSConfig(path).config, c);

    // Saving does not create the parent folder; it reports false.
    EXPECT_FALSE(ExportFolder::saveConfig(dir.path() + "/missing/config.json", c));
}

} // namespace
