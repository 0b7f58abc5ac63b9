// The conversion rules of the service's request models, case by case as pydantic v1 applies them.
#include "pydantic_fields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using T = FieldSpec::Type;

// Both values are JSON texts, so a row shows exactly which type goes in: 30 is a number, while the
// same digits in quotes are a string. A null `wanted` means that the conversion must refuse the
// value.
struct Case {
    T type;
    const char *given; // JSON text
    const char *wanted; // JSON text of the converted value, or nullptr when refused
};

TEST(PydanticFields, convertsAndRefusesValuesAsPydanticDoes)
{
    // Integers are cut toward zero, so -2.5 gives -2, yet the text "512.0" is refused because a
    // text has to spell an integer itself. Blanks around the digits pass, and so does a single
    // underscore between them. Booleans accept a fixed set of words in either case, but " true"
    // with its blank is refused. An empty list or an empty text becomes an empty dict, and a list
    // of pairs becomes the dict they spell.
    const Case cases[] = {
        {T::integer, "30", "30"},
        {T::integer, "512.9", "512"},
        {T::integer, "-2.5", "-2"},
        {T::integer, "true", "1"},
        {T::integer, R"("30")", "30"},
        {T::integer, R"(" 7 ")", "7"},
        {T::integer, R"("1_0")", "10"},
        {T::integer, R"("512.0")", nullptr},
        {T::integer, R"("abc")", nullptr},
        {T::integer, R"("1__0")", nullptr},
        {T::integer, "[1]", nullptr},
        {T::integer, "{}", nullptr},
        {T::number, "7", "7.0"},
        {T::number, R"("7.5")", "7.5"},
        {T::number, R"("1e3")", "1000.0"},
        {T::number, "false", "0.0"},
        {T::number, R"("abc")", nullptr},
        {T::number, "[7]", nullptr},
        {T::boolean, "true", "true"},
        {T::boolean, "0", "false"},
        {T::boolean, "1.0", "true"},
        {T::boolean, R"("Yes")", "true"},
        {T::boolean, R"("off")", "false"},
        {T::boolean, R"("F")", "false"},
        {T::boolean, "2", nullptr},
        {T::boolean, R"("maybe")", nullptr},
        {T::boolean, R"(" true")", nullptr},
        {T::boolean, "[]", nullptr},
        {T::text, R"("x")", R"("x")"},
        {T::text, "5", R"("5")"},
        {T::text, "true", R"("True")"},
        {T::text, "7.5", R"("7.5")"},
        {T::text, "[]", nullptr},
        {T::text, "{}", nullptr},
        {T::list, "[1,2]", "[1,2]"},
        {T::list, R"("a")", nullptr},
        {T::list, "{}", nullptr},
        {T::dict, R"({"a":1})", R"({"a":1})"},
        {T::dict, "[]", "{}"},
        {T::dict, R"("")", "{}"},
        {T::dict, R"([["k",2]])", R"({"k":2})"},
        {T::dict, "3", nullptr},
        {T::dict, R"("ab")", nullptr},
        {T::dict, "[[1,2,3]]", nullptr},
        {T::literal01, "0", "0"},
        {T::literal01, "0.0", "0"},
        {T::literal01, "false", "0"},
        {T::literal01, "1", "1"},
        {T::literal01, R"("0")", nullptr},
        {T::literal01, "2", nullptr},
    };
    for (const Case &c : cases) {
        // The field is not optional and has no limits, so a refusal here comes from the conversion
        // alone.
        const FieldSpec field{"f", c.type, false, Json()};
        Json error;
        const std::optional<Json> got = PydanticFields::convert(field, Json::parse(c.given), error);
        const std::string what = std::string(c.given) + " as type " + std::to_string(int(c.type));
        if (c.wanted) {
            // Fatal, because the next line dereferences `got`; a refusal here also ends the loop,
            // so later rows are not tried.
            ASSERT_TRUE(got) << what << ": " << error.dump();
            // JSON numbers compare by value across integer and float, so 7 and 7.0 count as equal.
            EXPECT_EQ(*got, Json::parse(c.wanted)) << what;
        } else {
            // The streamed text is evaluated only when the check fails, so an empty `got` is not
            // dereferenced.
            EXPECT_FALSE(got) << what << " gave " << got->dump();
            EXPECT_TRUE(error.contains("msg") && error.contains("type")) << what;
        }
    }
}

// JSON has no spelling for nan or infinity as numbers, so they arrive as strings that the number
// conversion has to recognise.
TEST(PydanticFields, readsSpecialNumberTexts)
{
    const FieldSpec integer{"f", T::integer, false, Json()};
    const FieldSpec number{"f", T::number, false, Json()};
    Json error;
    EXPECT_TRUE(std::isnan(PydanticFields::convert(number, "nan", error)->get<double>()));
    EXPECT_TRUE(std::isinf(PydanticFields::convert(number, "-inf", error)->get<double>()));
    // One digit more than the 4300 that Python converts by default.
    EXPECT_FALSE(PydanticFields::convert(integer, std::string(4301, '1'), error)); // Python's text limit
    EXPECT_FALSE(PydanticFields::convert(integer, Json(std::nan("")), error));
}

// The default of 5 is there to show that an explicit null is not replaced by it: the optional
// field gives null back, and the other one refuses it.
TEST(PydanticFields, nullIsAValueOnlyForOptionalFields)
{
    Json error;
    EXPECT_EQ(PydanticFields::convert({"f", T::integer, true, 5}, Json(), error), Json());
    EXPECT_FALSE(PydanticFields::convert({"f", T::integer, false, 5}, Json(), error));
    EXPECT_EQ(error["type"], "type_error.none.not_allowed");
    EXPECT_EQ(error["msg"], "none is not an allowed value");
}

// The text "8" must first become 8.0 before it can be compared, and it passes because the limits
// are inclusive. 0.5 and 9 fall outside 1 to 8 on either side, each with its own error type.
TEST(PydanticFields, checksLimitsAfterConversionWithTheirContext)
{
    const FieldSpec resize{"upscaling_resize", T::number, false, 2, 1.0, 8.0};
    const FieldSpec visibility{"v", T::number, false, 0, 0.0, 1.0, true};
    Json error;
    EXPECT_EQ(PydanticFields::convert(resize, "8", error), Json(8.0));
    EXPECT_FALSE(PydanticFields::convert(resize, 0.5, error));
    // The limit is declared as 1.0, but the message has to print it as 1.
    EXPECT_EQ(error, Json::parse(R"({"msg":"ensure this value is greater than or equal to 1",
        "type":"value_error.number.not_ge","ctx":{"limit_value":1}})"));
    EXPECT_FALSE(PydanticFields::convert(resize, 9, error));
    EXPECT_EQ(error["type"], "value_error.number.not_le");
    EXPECT_FALSE(PydanticFields::convert(visibility, "nan", error));
    EXPECT_EQ(error["type"], "value_error.number.not_ge"); // nan compares false before the finite check
}

TEST(PydanticFields, reportsEveryErrorInFieldOrderAndIgnoresUnknownKeys)
{
    // The body below names its keys in the order width, styles, steps, so errors listed as steps,
    // styles, width show that the order comes from this list.
    const PydanticFields fields({{"steps", T::integer, true, 50},
                                 {"styles", T::textList, true, Json()},
                                 {"width", T::integer, true, 512},
                                 {"prompt", T::text, true, ""}});
    const auto result = fields.validate(Json::parse(R"({"width":"wide","unknown":[1],"styles":["a",null,{}],"steps":"x"})"),
                                        Json::array({"body"}));
    // An error inside a list adds the item's index to its location: "a" at 0 passes, null at 1 and
    // the object at 2 do not. The absent prompt is no error, since it has a default.
    const Json wanted = Json::parse(R"([
        {"loc":["body","steps"],"msg":"value is not a valid integer","type":"type_error.integer"},
        {"loc":["body","styles",1],"msg":"none is not an allowed value","type":"type_error.none.not_allowed"},
        {"loc":["body","styles",2],"msg":"str type expected","type":"type_error.str"},
        {"loc":["body","width"],"msg":"value is not a valid integer","type":"type_error.integer"}])");
    EXPECT_EQ(result.errors, wanted);

    const auto ok = fields.validate(Json::parse(R"({"width":"640","unknown":1})"), Json::array({"body"}));
    ASSERT_TRUE(ok.ok());
    // Fields that were not given take their defaults, the text "640" is converted, and the unknown
    // key is dropped.
    EXPECT_EQ(ok.values, Json::parse(R"({"steps":50,"styles":null,"width":640,"prompt":""})"));
}

TEST(PydanticFields, readsBodiesAsFastApiDoes)
{
    struct BodyCase {
        QByteArray body;
        const char *object; // JSON text, or nullptr when refused
        const char *type;
    };
    // Empty containers and lists of pairs count as objects, as in the dict conversion. An empty
    // body and a JSON null are both reported as a missing body, whereas 5 is present but of the
    // wrong type.
    const BodyCase cases[] = {
        {R"({"a":1})", R"({"a":1})", nullptr},
        {"[]", "{}", nullptr},
        {R"("")", "{}", nullptr},
        {R"([["a",1]])", R"({"a":1})", nullptr},
        {"", nullptr, "value_error.missing"},
        {"null", nullptr, "value_error.missing"},
        {"5", nullptr, "type_error.dict"},
        {R"({"a":)", nullptr, "value_error.jsondecode"},
    };
    for (const BodyCase &c : cases) {
        Json detail;
        // Starts as true so that the check below proves `parseBody` resets it, also when it
        // refuses the body for another reason.
        bool notUtf8 = true;
        const std::optional<Json> object = PydanticFields::parseBody(c.body, detail, notUtf8);
        EXPECT_FALSE(notUtf8);
        if (c.object) {
            ASSERT_TRUE(object) << c.body.toStdString();
            EXPECT_EQ(*object, Json::parse(c.object));
        } else {
            ASSERT_FALSE(object) << c.body.toStdString();
            EXPECT_EQ(detail[0]["type"], c.type) << c.body.toStdString();
            EXPECT_EQ(detail[0]["loc"][0], "body");
        }
    }
    Json detail;
    bool notUtf8 = false;
    // The bytes ff and fe do not occur in UTF-8. This failure is told through the flag, which the
    // caller needs in order to answer 400 instead of 422.
    EXPECT_FALSE(PydanticFields::parseBody("{\"prompt\":\"\xff\xfe\"}", detail, notUtf8));
    EXPECT_TRUE(notUtf8);
}

// The text is a count with the model's name, then the location on its own line and the indented
// message with its type. A refused ControlNet unit carries this text in its answer.
TEST(PydanticFields, writesValidationErrorsAsPydanticPrintsThem)
{
    const Json errors = Json::parse(R"([{"loc":["model"],"msg":"none is not an allowed value","type":"type_error.none.not_allowed"}])");
    EXPECT_EQ(PydanticFields::errorsText("ControlNetUnit", errors),
              "1 validation error for ControlNetUnit\nmodel\n  none is not an allowed value (type=type_error.none.not_allowed)");
}

} // namespace
