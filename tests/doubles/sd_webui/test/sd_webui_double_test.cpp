// The Stable Diffusion double as a client meets it on the wire: the service's validation and error
// shapes, pictures of the requested size, both ControlNet releases and the faults on demand.
#include "sd_webui_double.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Json json() const { return Json::parse(body.constBegin(), body.constEnd(), nullptr, false); }
};

QImage pictureFrom(const std::string &base64)
{
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(base64));
    return QImage::fromData(bytes);
}

std::string base64Of(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toBase64().toStdString();
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class SdWebuiDoubleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {}, int timeoutMs = 20000)
    {
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(timeoutMs);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        Reply out;
        const bool done = TestSupport::waitUntil([&] { return reply->isFinished(); }, timeoutMs + 1000);
        EXPECT_TRUE(done);
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.error = reply->error();
        return out;
    }
    Reply post(const QString &path, const Json &body) { return send("POST", path, QByteArray::fromStdString(body.dump())); }
    Reply get(const QString &path) { return send("GET", path); }

    HttpDoubleServer server;
    SdWebuiDouble sd{server};
    QNetworkAccessManager network;
};

TEST_F(SdWebuiDoubleTest, txt2imgAnswersPicturesOfTheRequestedSizeThatDependOnThePrompt)
{
    const Reply cat = post("/sdapi/v1/txt2img", {{"prompt", "a cat"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    ASSERT_EQ(cat.status, 200) << cat.body.toStdString();
    const Json answer = cat.json();
    ASSERT_EQ(answer["images"].size(), 1u);
    const QImage picture = pictureFrom(answer["images"][0]);
    EXPECT_EQ(picture.size(), QSize(320, 200));
    EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(answer["images"][0])).startsWith("\x89PNG"));
    EXPECT_EQ(answer["parameters"]["prompt"], "a cat");
    EXPECT_EQ(answer["parameters"]["steps"], 50); // defaults filled
    EXPECT_EQ(answer["parameters"]["sampler_index"], "Euler");
    const Json info = Json::parse(answer["info"].get<std::string>());
    EXPECT_EQ(info["seed"], 7);
    EXPECT_EQ(info["width"], 320);

    const Reply again = post("/sdapi/v1/txt2img", {{"prompt", "a cat"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    EXPECT_EQ(pictureFrom(again.json()["images"][0]), picture);
    const Reply dog = post("/sdapi/v1/txt2img", {{"prompt", "a dog"}, {"width", 320}, {"height", 200}, {"seed", 7}});
    EXPECT_NE(pictureFrom(dog.json()["images"][0]), picture);

    ASSERT_EQ(sd.bodies("/sdapi/v1/txt2img").size(), 3);
    EXPECT_EQ(sd.bodies("/sdapi/v1/txt2img")[1]["prompt"], "a cat");
}

TEST_F(SdWebuiDoubleTest, img2imgShowsItsInputAndHidesItUnlessAskedToEchoIt)
{
    const std::string red = base64Of(filled({64, 64}, Qt::red));
    const std::string blue = base64Of(filled({64, 64}, Qt::blue));
    const Json base{{"prompt", "same"}, {"seed", 3}, {"width", 256}, {"height", 128}, {"denoising_strength", 0.3}};
    Json fromRed = base;
    fromRed["init_images"] = {red};
    Json fromBlue = base;
    fromBlue["init_images"] = {"data:image/png;base64," + blue};
    const Reply redReply = post("/sdapi/v1/img2img", fromRed);
    const Reply blueReply = post("/sdapi/v1/img2img", fromBlue);
    ASSERT_EQ(redReply.status, 200) << redReply.body.toStdString();
    ASSERT_EQ(blueReply.status, 200) << blueReply.body.toStdString();
    const QImage redPicture = pictureFrom(redReply.json()["images"][0]);
    const QImage bluePicture = pictureFrom(blueReply.json()["images"][0]);
    EXPECT_EQ(redPicture.size(), QSize(256, 128));
    const QColor r = redPicture.pixelColor(128, 64);
    const QColor b = bluePicture.pixelColor(128, 64);
    EXPECT_GT(r.red() - r.blue(), b.red() - b.blue() + 60);
    EXPECT_TRUE(redReply.json()["parameters"]["init_images"].is_null());

    fromRed["include_init_images"] = true;
    EXPECT_EQ(post("/sdapi/v1/img2img", fromRed).json()["parameters"]["init_images"][0], red);
}

TEST_F(SdWebuiDoubleTest, extraSingleImageScalesByFactorOrToASize)
{
    const std::string source = base64Of(filled({100, 60}, Qt::green));
    const Reply byFactor = post("/sdapi/v1/extra-single-image",
                                {{"image", source}, {"upscaler_1", "R-ESRGAN 4x+"}, {"upscaling_resize", 2.5}});
    ASSERT_EQ(byFactor.status, 200) << byFactor.body.toStdString();
    EXPECT_EQ(pictureFrom(byFactor.json()["image"]).size(), QSize(250, 150));
    EXPECT_NE(byFactor.json()["html_info"].get<std::string>().find("R-ESRGAN 4x+"), std::string::npos);

    const Reply toSize = post("/sdapi/v1/extra-single-image", {{"image", source}, {"upscaler_1", "Lanczos"}, {"resize_mode", 1},
                                                               {"upscaling_resize_w", 300}, {"upscaling_resize_h", 300}});
    ASSERT_EQ(toSize.status, 200) << toSize.body.toStdString();
    EXPECT_EQ(pictureFrom(toSize.json()["image"]).size(), QSize(300, 300));
}

} // namespace
