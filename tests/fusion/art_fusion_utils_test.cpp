// The addresses of style pictures, their thumbnails and strengths, and the fusion models.
#include "fusion/art_fusion_model.h"
#include "fusion/art_fusion_utils.h"
#include "model/pic_item.h"

#include <gtest/gtest.h>

namespace {

// Checks static helpers that turn a style picture into an address, a thumbnail address and a
// weight, and that map fusion models to and from text. Each test passes literal inputs straight to
// the helpers and compares what they return, without a fixture. The address cases build their
// input with the small factory below and resolve it against this base, while the weight cases fill
// only the JSON of an item. The tests share no changing state, so they can run in any order.
const QString cdn = QStringLiteral("https://cdn.example.test/pv/");

// Pictures count as backend names unless a case sets the last argument.
PicItem picture(const QString &img, qint64 version, bool picked = false)
{
    PicItem item;
    item.img = img;
    item.resVersion = version;
    item.picked = picked;
    return item;
}

} // namespace

// Only a picture the user picked is a local file; every name from the backend stays on the CDN,
// whatever it looks like, and cannot leave its style folder's query.
TEST(ArtFusionUtilsTest, aPickedPictureIsItsFileAndABackendNameIsACdnAddress)
{
    struct Case {
        const char *img;
        bool picked;
        const char *address;
    };
    // The separators ?, =, & and # inside a name are percent-encoded, so in "a.png?v=9&x=1#y" only
    // the appended ?v=3 acts as the query. Slashes stay as they are, but colons and backslashes
    // are encoded. A full http or https address, in either letter case, is returned unchanged and
    // gets no version.
    const Case cases[] = {
        {"abc.png", false, "https://cdn.example.test/pv/mix_style/abc.png?v=3"},
        {"cyber/neon 1.png", false, "https://cdn.example.test/pv/mix_style/cyber/neon%201.png?v=3"},
        {"水彩.png", false, "https://cdn.example.test/pv/mix_style/%E6%B0%B4%E5%BD%A9.png?v=3"},
        {"a.png?v=9&x=1#y", false, "https://cdn.example.test/pv/mix_style/a.png%3Fv%3D9%26x%3D1%23y?v=3"},
        {"/Users/me/a.png", false, "https://cdn.example.test/pv/mix_style//Users/me/a.png?v=3"},
        {"C:\\pics\\a.png", false, "https://cdn.example.test/pv/mix_style/C%3A%5Cpics%5Ca.png?v=3"},
        {"c:/pics/a.png", false, "https://cdn.example.test/pv/mix_style/c%3A/pics/a.png?v=3"},
        {"file:///etc/passwd", false, "https://cdn.example.test/pv/mix_style/file%3A///etc/passwd?v=3"},
        {"http://styles.example.test/a.png?v=1", false, "http://styles.example.test/a.png?v=1"},
        {"HTTPS://styles.example.test/a.png", false, "HTTPS://styles.example.test/a.png"},
        {"C:\\pics\\my.png", true, "C:\\pics\\my.png"},
        {"c:\\pics\\my.png", true, "c:\\pics\\my.png"},
        {"C:/pics/my.png", true, "C:/pics/my.png"},
        {"/Users/me/my.png", true, "/Users/me/my.png"},
    };
    for (const Case &c : cases) {
        // Both sides are decoded as UTF-8 because one name is not ASCII. The version is fixed at
        // 3, which is where ?v=3 in the table comes from.
        EXPECT_EQ(ArtFusionUtils::FormateImgUrl(picture(QString::fromUtf8(c.img), 3, c.picked), cdn),
                  QString::fromUtf8(c.address))
            << c.img << (c.picked ? " (picked)" : "");
    }
    // A base without its closing slash still names the style folder.
    EXPECT_EQ(ArtFusionUtils::FormateImgUrl(picture("abc.png", 0), "https://cdn.example.test/pv"),
              "https://cdn.example.test/pv/mix_style/abc.png?v=0");
}

TEST(ArtFusionUtilsTest, aWebAddressGetsTheCdnsSquareThumbnailAndAFileStaysAsItIs)
{
    // The thumbnail query replaces ?v=3 instead of following it, and the one size, 82, fills both
    // w and h.
    EXPECT_EQ(ArtFusionUtils::thumbnail("https://cdn.example.test/pv/mix_style/abc.png?v=3", 82),
              "https://cdn.example.test/pv/mix_style/abc.png?imageView2/1/w/82/h/82");
    EXPECT_EQ(ArtFusionUtils::thumbnail("http://cdn.example.test/a.png", 110), "http://cdn.example.test/a.png?imageView2/1/w/110/h/110");
    EXPECT_EQ(ArtFusionUtils::thumbnail("/Users/me/my.png", 82), "/Users/me/my.png");
    EXPECT_EQ(ArtFusionUtils::thumbnail("", 82), "");
}

TEST(ArtFusionUtilsTest, aStyleWithoutANumericWeightCountsAsOne)
{
    // Only a JSON number counts: the integer 2 gives 2.0, while the string "0.8" is not parsed and
    // gives 1.0, as do null and a missing key.
    const std::pair<Json, double> cases[] = {
        {Json{{"weight", 0.8}, {"prompt", "x"}}, 0.8},
        {Json{{"weight", 2}}, 2.0},
        {Json{{"prompt", "x"}}, 1.0},
        {Json{{"weight", "0.8"}}, 1.0},
        {Json{{"weight", nullptr}}, 1.0},
        {Json::object(), 1.0},
    };
    for (const auto &[extra, weight] : cases) {
        PicItem item;
        item.extraData = extra;
        EXPECT_DOUBLE_EQ(ArtFusionUtils::styleWeight(item), weight) << extra.dump();
    }
}

TEST(ArtFusionModelTest, eachModelNamesItsModuleAndIsStoredByItsName)
{
    const std::tuple<ArtFusionModel, const char *, const char *> cases[] = {
        {ArtFusionModel::Canny, "canny", "Canny"},
        {ArtFusionModel::SoftEdge, "softedge_pidinet", "SoftEdge"},
        {ArtFusionModel::Depth, "depth", "Depth"},
    };
    for (const auto &[model, module, name] : cases) {
        EXPECT_EQ(ArtFusionModels::module(model), QString::fromLatin1(module));
        EXPECT_EQ(ArtFusionModels::name(model), QString::fromLatin1(name));
        EXPECT_EQ(ArtFusionModels::fromName(QString::fromLatin1(name)), model);
    }
    // Lookup is case-sensitive and takes names only, so Canny's module string does not read back
    // as a model.
    EXPECT_EQ(ArtFusionModels::fromName("canny"), std::nullopt);
}
