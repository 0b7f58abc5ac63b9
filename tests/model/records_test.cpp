/*
 * Checks how the model records are read from JSON and written back. The strict records refuse
 * values of the wrong type and missing required lists, but read absent plain values as neutral
 * ones. A refusal comes out of TypedJson::tryRead as an empty result with an error text.
 * NewVersionEntity instead converts what it can. Round trips compare dumped text, so the order of
 * keys counts as much as the values. The last tests cover the dialog entity's title and buttons.
 */
#include "model/ai_machine_detail.h"
#include "model/ai_machine_progress.h"
#include "model/ai_task_info.h"
#include "model/common_dialog_entity.h"
#include "model/generate_history.h"
#include "model/mix_style.h"
#include "model/new_version_entity.h"
#include "model/pic_item.h"
#include "model/prompt_translate.h"
#include "model/prompt_word_list.h"
#include "model/prompt_word_super_list.h"
#include "model/sd_models_entity_item.h"
#include "model/typed_json.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the fromJson of different record types one common signature, so a single table can hold
// them all. The record that was read is dropped; what remains is whether it was accepted, with the
// reason for a refusal in `error`.
template<typename Record>
std::function<bool(const Json &, QString *)> reader()
{
    return [](const Json &json, QString *error) {
        return TypedJson::tryRead<Record>([&] { return Record::fromJson(json); }, error).has_value();
    };
}

// PicItem accepts absent and null fields, whereas MixStyle insists on an array for its list.
// Numbers are not converted: 3.0 is refused as an id although its value is whole, and 1 is refused
// as a bool. One bad element, as in "MixStyle bad item", makes the whole record fail instead of
// being left out.
TEST(TypedRecordsTest, mistypedPresentValuesAndMissingListsAreRefused)
{
    struct Case {
        const char *name;
        std::function<bool(const Json &, QString *)> read;
        const char *json;
        bool accepted;
    };
    const Case cases[] = {
        {"PicItem empty", reader<PicItem>(), R"({})", true},
        {"PicItem nulls", reader<PicItem>(), R"({"img":null,"id":null,"extra_data":null})", true},
        {"PicItem img number", reader<PicItem>(), R"({"img":5})", false},
        {"PicItem id text", reader<PicItem>(), R"({"id":"3"})", false},
        {"PicItem id real", reader<PicItem>(), R"({"id":3.0})", false},
        {"PicItem extra list", reader<PicItem>(), R"({"extra_data":[]})", false},
        {"PicItem not object", reader<PicItem>(), R"([1])", false},
        {"MixStyle list missing", reader<MixStyle>(), R"({})", false},
        {"MixStyle list null", reader<MixStyle>(), R"({"list":null})", false},
        {"MixStyle list object", reader<MixStyle>(), R"({"list":{}})", false},
        {"MixStyle bad item", reader<MixStyle>(), R"({"list":[{"img":1}]})", false},
        {"MixStyle good", reader<MixStyle>(), R"({"list":[{"img":"a.png","id":2}]})", true},
        {"GenerateHistory list missing", reader<GenerateHistory>(), R"({"other":[]})", false},
        {"GenerateHistory empty list", reader<GenerateHistory>(), R"({"list":[]})", true},
        {"AiTaskInfo id number", reader<AiTaskInfo>(), R"({"task_id":12})", false},
        {"AiMachineDetail real", reader<AiMachineDetail>(), R"({"total":1.5})", false},
        {"AiMachineDetail text", reader<AiMachineDetail>(), R"({"progress":"50"})", false},
        {"AIMachineProgress images text", reader<AIMachineProgress>(), R"({"images":"x"})", false},
        {"AIMachineProgress images null", reader<AIMachineProgress>(), R"({"images":null})", true},
        {"PromptWordListItem level text", reader<PromptWordListItem>(), R"({"level":"2"})", false},
        {"PromptWordList no list", reader<PromptWordList>(), R"({"page_size":5})", false},
        {"PromptWordSuperList bool", reader<PromptWordSuperList>(), R"({"list":[],"hasMore":1})", false},
        {"PromptTranslate number", reader<PromptTranslate>(), R"({"translate":1})", false},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, since text left by an earlier refusal would make an accepted
        // case look refused.
        QString error;
        EXPECT_EQ(c.read(Json::parse(c.json), &error), c.accepted) << c.name;
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.name << ": " << error.toStdString();
    }
}

TEST(TypedRecordsTest, refusalNamesTheKeyAndTheTypes)
{
    QString error;
    // The lambda puts off fromJson until tryRead runs it, which is where the failure is caught and
    // turned into text.
    EXPECT_FALSE(TypedJson::tryRead<PicItem>([] { return PicItem::fromJson(Json{{"img", 5}}); }, &error));
    EXPECT_EQ(error, "\"img\": expected text, found integer");
}

// Absent text reads as empty and an absent number as 0. A detail with neither alApi nor alToken
// therefore reads without error and answers false to hasMachine().
TEST(TypedRecordsTest, absentKeysReadAsNeutralValues)
{
    const AiMachineDetail detail = AiMachineDetail::fromJson(Json::parse(R"({"total":3,"sort":2,"wait_count":9})"));
    EXPECT_EQ(detail.total, 3);
    EXPECT_EQ(detail.sort, 2);
    EXPECT_EQ(detail.waitCount, 9);
    EXPECT_EQ(detail.alApi, "");
    EXPECT_EQ(detail.alToken, "");
    EXPECT_FALSE(detail.hasMachine());

    const PromptWordListItem word = PromptWordListItem::fromJson(Json::parse(R"({"id":7,"key":"cat","name":"猫"})"));
    EXPECT_EQ(word.level, 0);
    EXPECT_EQ(word.id, 7);
    EXPECT_EQ(word.name, "猫");
}

// Elements that are not text are turned into their JSON spelling instead of being refused: 1
// becomes "1" and true becomes "true". The images value as a whole is held to more, as the table
// above refuses plain text in its place.
TEST(TypedRecordsTest, machineImagesAreTakenInTheirTextForm)
{
    const AIMachineProgress p = AIMachineProgress::fromJson(
        Json::parse(R"({"task_id":"t1","images":["iVBOR",1,2.5,true],"progress":100})"));
    EXPECT_EQ(p.images, QStringList({"iVBOR", "1", "2.5", "true"}));
    EXPECT_EQ(p.progress, 100);
    EXPECT_TRUE(AIMachineProgress::fromJson(Json::object()).images.isEmpty());
}

// The text of a case is both the input and the expected output. This also pins the key order
// inside free-form data: extra_data has "b" before "a", which a JSON type that sorts its keys
// would swap.
TEST(TypedRecordsTest, writersKeepKeyOrderAndReadBackEqual)
{
    struct Case {
        const char *name;
        const char *json;
        std::function<std::string(const Json &)> roundTrip;
    };
    // Captures the reader by copy, because the returned function is used after via() has ended.
    // The auto parameter takes fromJson functions with different return types, and the result fits
    // the one std::function type in the table.
    auto via = [](auto read) {
        return [read](const Json &json) { return read(json).toJson().dump(); };
    };
    // The PromptWordListItem id 1700000000000 does not fit into 32 bits, so a narrower field would
    // fail the comparison.
    const Case cases[] = {
        {"PicItem", R"({"img":"s.png","res_version":3,"id":12,"extra_data":{"b":1,"a":"x"}})",
         via(PicItem::fromJson)},
        {"MixStyle", R"({"list":[{"img":"s.png","res_version":0,"id":1,"extra_data":{}}]})",
         via(MixStyle::fromJson)},
        {"AiTaskInfo", R"({"task_id":"t","output_name":"o.png"})", via(AiTaskInfo::fromJson)},
        {"AiMachineDetail",
         R"({"total":1,"progress":2,"sort":3,"time":4,"output":"o","wait_count":5,"al_api":"http://m","al_token":"k"})",
         via(AiMachineDetail::fromJson)},
        {"AIMachineProgress", R"({"task_id":"t","images":["a","b"],"progress":40})", via(AIMachineProgress::fromJson)},
        {"SDModelsEntityItem", R"({"title":"t","model_name":"m","filename":"f","sha256":"s","hash":"h"})",
         via(SDModelsEntityItem::fromJson)},
        {"PromptWordListItem", R"({"id":1700000000000,"level":2,"key":"a,b","name":"n"})",
         via(PromptWordListItem::fromJson)},
        {"PromptWordList", R"({"list":[{"id":1,"level":0,"key":"k","name":""}],"page_size":20})",
         via(PromptWordList::fromJson)},
        {"PromptWordSuperList", R"({"list":[{"id":1,"level":0,"key":"k","name":""}],"hasMore":true,"page":2,"isSuc":true})",
         via(PromptWordSuperList::fromJson)},
        {"PromptTranslate", R"({"translate":"a cat"})", via(PromptTranslate::fromJson)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.roundTrip(Json::parse(c.json)), c.json) << c.name;
}

TEST(NewVersionEntityTest, readsLenientlyAndWritesEveryKeyFromItsOwnField)
{
    // Here "12" reads as 12, the title 5 as text, "TRUE" as true, needWifi true as 1 and homepage
    // 1.0 as 1. What cannot be converted falls back to the default: the array given for type
    // becomes 0 and the null md5 becomes empty text.
    const NewVersionEntity e = NewVersionEntity::fromJson(Json::parse(
        R"({"version_name":"1.2.0","version_value":"12","title":5,"forceUpdate":"1","loadData":"TRUE",
            "needWifi":true,"type":[1],"homepage":1.0,"md5":null})"));
    EXPECT_EQ(e.versionName, "1.2.0");
    EXPECT_EQ(e.versionValue, 12);
    EXPECT_EQ(e.title, "5");
    EXPECT_EQ(e.forceUpdate, 1);
    EXPECT_TRUE(e.loadData);
    EXPECT_EQ(e.needWifi, 1);
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.homepage, 1);
    EXPECT_EQ(e.md5, "");

    // Two fields get values of their own, so a key written from a neighbouring field would show in
    // the dump. The other twelve keys are still written, with their defaults.
    NewVersionEntity written;
    written.homepage = 3;
    written.url = "https://x/setup.exe";
    EXPECT_EQ(written.toJson().dump(),
              R"({"version_name":"","version_value":0,"title":"","confirmText":"","cancelText":"","completeText":"",)"
              R"("md5":"","url":"https://x/setup.exe","infoCode":"","forceUpdate":0,"loadData":false,"needWifi":0,)"
              R"("type":0,"homepage":3})");
    EXPECT_EQ(NewVersionEntity::fromJson(written.toJson()), written);
    // A null document gives a default entity instead of an error.
    EXPECT_EQ(NewVersionEntity::fromJson(Json()), NewVersionEntity());
}

// Without a title of its own, the entity asks the lookup for tip_wx on the first call and keeps
// the answer. The lookup sees `language` by reference, so a second lookup after the switch would
// return "en:tip_wx".
TEST(CommonDialogEntityTest, titleFallsBackToTheTipTextOfTheFirstReading)
{
    QString language = "zh";
    const LangLookup lookup = [&](const QString &key) { return language + ":" + key; };

    CommonDialogEntity entity = CommonDialogEntity::build();
    EXPECT_EQ(entity.title(lookup), "zh:tip_wx");
    language = "en";
    EXPECT_EQ(entity.title(lookup), "zh:tip_wx") << "the title is fixed when it is first read";

    CommonDialogEntity titled = CommonDialogEntity::build();
    titled.setTitle("Delete?");
    EXPECT_EQ(titled.title(lookup), "Delete?");
}

TEST(CommonDialogEntityTest, buttonsChainAndKeepTheirCallbacks)
{
    int left = 0;
    int right = 0;
    CommonDialogEntity entity = CommonDialogEntity::build();
    // Hidden beforehand, so the check below shows that setLeftButton itself makes the button
    // visible.
    entity.leftVisible = false;
    // The setters return the entity itself; if they returned a copy, the right button would be
    // missing from `entity`.
    entity.setLeftButton("Cancel", [&] { ++left; }).setRightButton("OK", [&] { ++right; });
    EXPECT_EQ(entity.leftText, "Cancel");
    EXPECT_EQ(entity.rightText, "OK");
    EXPECT_TRUE(entity.leftVisible);
    EXPECT_TRUE(entity.rightVisible);
    entity.rightClick();
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);
}

} // namespace
