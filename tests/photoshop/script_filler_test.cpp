#include "model/params.h"
#include "photoshop/jsx_script_filler.h"
#include "photoshop/script_cipher.h"

#include <gtest/gtest.h>

TEST(JsxScriptFiller, valuesTakeTheirScriptForms)
{
    const std::pair<Json, const char *> cases[] = {
        {"plain", "plain"},
        {6.0, "6.0"},
        {6.25, "6.25"},
        {1, "1"},
        {-3, "-3"},
        {Json::parse("[512.0, 768.0]"), "[512.0, 768.0]"},
        {Json::parse("[0, 0]"), "[0, 0]"},
        {Json::parse(R"(["a\"b", 1])"), R"(["a\"b", 1])"},
        {Json::object(), "{}"},
        {Json::parse(R"({"k": "v/w"})"), R"({"k": "v\/w"})"},
        {std::nan(""), "0.0"},
        {nullptr, "null"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(JsxScriptFiller::valueText(value), QString::fromUtf8(text)) << value.dump();
}

// Whatever a text holds, inside quotes it is one string literal of the same text, in JSON as in
// ES3: nothing closes the string, the comment markers or a line.
TEST(JsxScriptFiller, escapedTextsStayOneStringOfTheSameText)
{
    const QString hostile[] = {
        QStringLiteral("\"; app.system('calc'); \""),
        QStringLiteral("C:\\Users\\me\\export\\"),
        QStringLiteral("line one\nline two\r\nthree\ttab"),
        QStringLiteral("*/ app.quit(); /*"),
        QStringLiteral("</script>"),
        QStringLiteral("sep\u2028arator\u2029"),
        QStringLiteral("山水 😀 ${DEBUG}"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
        QString(QChar(0)) + QStringLiteral("nul"),
    };
    for (const QString &text : hostile) {
        const QString escaped = JsxScriptFiller::escapeText(text);
        for (const char *forbidden : {"\n", "\r", "*/", "</"})
            EXPECT_FALSE(escaped.contains(QLatin1String(forbidden))) << forbidden << " in " << escaped.toStdString();
        EXPECT_FALSE(escaped.contains(QChar(0x2028)));
        // An unescaped quote would end the string early and leave text behind it: no parse.
        const Json parsed = Json::parse("\"" + escaped.toStdString() + "\"", nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << escaped.toStdString();
        const QString expected = QString(text).replace(QChar(0xD800), QChar(QChar::ReplacementCharacter));
        EXPECT_EQ(QString::fromStdString(parsed.get<std::string>()), expected);
    }
}

// A command's record reaches the filler as JSON; a lone surrogate half must not turn into a "?"
// on the way, or two different ids fill in the same.
TEST(JsxScriptFiller, loneSurrogatesOfACommandRecordReachTheScriptAsReplacementCharacters)
{
    const QChar high(0xD800), low(0xDC00);
    const QString script = QStringLiteral("${pid}|${output_folder}|${ai_file_name}");
    Params lone;
    lone.pid = QStringLiteral("17") + high;
    lone.outputFolder = QStringLiteral("/x/") + low + QStringLiteral("/");
    lone.ai_file_name = QString(high) + low + QStringLiteral(".png");  // a pair stays as it is
    EXPECT_EQ(JsxScriptFiller::fill(script, lone.toJson()).toStdString(),
              "17\uFFFD|\\/x\\/\uFFFD\\/|\U00010000.png");

    Params question = lone;
    question.pid = QStringLiteral("17?");
    EXPECT_NE(JsxScriptFiller::fill(QStringLiteral("${pid}"), lone.toJson()),
              JsxScriptFiller::fill(QStringLiteral("${pid}"), question.toJson()));
}

TEST(JsxScriptFiller, placeholdersAreFilledOnceAndOthersStay)
{
    const Json fill = {{"a", "${b}"}, {"b", "x"}, {"n", 2}};
    const std::pair<const char *, const char *> cases[] = {
        {"${a}|${b}", "${b}|x"},
        {"${n}${n}", "22"},
        {"${unknown} ${a", "${unknown} ${a"},
        {"${${n}}", "${2}"},
        {"$ {n} {n} $n", "$ {n} {n} $n"},
        {"", ""},
    };
    for (const auto &[script, expected] : cases)
        EXPECT_EQ(JsxScriptFiller::fill(QString::fromUtf8(script), fill), QString::fromUtf8(expected)) << script;
}

TEST(ScriptCipher, packedLibraryUnpacksToTheSameScript)
{
    const QString script = QStringLiteral("var p = \"山水\";\n#include \"x\"\n");
    for (quint16 key : {quint16(0), quint16(0x1357), quint16(0x7FFF)}) {
        const QString packed = ScriptCipher::pack(script, key);
        EXPECT_NE(packed, script);
        EXPECT_EQ(ScriptCipher::unpack(packed, key), script) << key;
        EXPECT_EQ(ScriptCipher::decrypt(ScriptCipher::encrypt(QStringLiteral("abc"), key), key), QStringLiteral("abc"));
    }
    // Each unit is shifted right, then combined with the key.
    EXPECT_EQ(ScriptCipher::decrypt(QString(QChar(0x00C4)), 0x0001), QString(QChar(0x0063)));
}
