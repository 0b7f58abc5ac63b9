// A body made with pictures in placeholders must be exactly the compact JSON text of the same
// payload with the pictures' base64 in their places: the service reads it as JSON, and the engine's
// tests read it back off the wire.
#include "engine/picture_json_body.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed seed gives the same bytes in every run, and the different seeds keep the pictures of one
// test from being mistaken for each other.
QByteArray noise(qsizetype size, quint32 seed)
{
    // Leaving the memory unset is fine only because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

// The same payload is made twice: once with placeholders for the body builder, once with the
// base64 text written in by hand and dumped. Comparing the two texts byte for byte also pins key
// order, number formatting and escaping.
TEST(PictureJsonBody, theBodyIsTheCompactJsonOfThePayloadWithEachPictureInItsPlace)
{
    // Sizes around the base64 padding and the pieces the encoding is shared out in (3 MB).
    const QByteArray small = noise(1, 1);
    const QByteArray two = noise(2, 2);
    // 6,291,457 bytes: two full 3 MB pieces and one byte more, so the last piece holds a single
    // byte and ends in two padding characters.
    const QByteArray big = noise((3 << 20) * 2 + 1, 3);
    const QByteArray empty;
    // The text to hand on lies inside a larger buffer, so a body that used the whole buffer
    // instead of the view would show the "xx" and "yy".
    const QByteArray handedOn = "xx" + noise(4000, 4).toBase64() + "yy";
    const QByteArrayView handedText = QByteArrayView(handedOn).sliced(2, handedOn.size() - 4);

    PictureJsonBody pictures;
    Json payload = Json::object();
    // Quotes, a line break, a backslash, a slash and non-ASCII text must come out escaped, or left
    // alone, just as dump() does it.
    payload["prompt"] = "a \"quoted\" harbour\n at dusk, 港口 \\ /";
    // A whole-valued double, a fraction and an integer: each must be written in the form dump()
    // gives its kind.
    payload["width"] = 512.0;
    payload["ratio"] = 0.1;
    payload["steps"] = 30;
    payload["tiling"] = nullptr;
    payload["styles"] = Json::array();
    payload["comments"] = Json::object();
    payload["init_images"] = Json::array({pictures.add(small), pictures.add(two)});
    payload["alwayson_scripts"] = Json::object(
        {{"controlnet", Json::object({{"args", Json::array({Json::object({{"enabled", true},
                                                                           {"input_image", pictures.add(big)},
                                                                           {"mask", pictures.add(empty)}}),
                                                             Json::object({{"input_image", pictures.addBase64(handedOn, handedText)}})})}})}});
    // No add call returned this binary value and the expected payload keeps it as it is, so the
    // body must write it as dump() does and put no picture there.
    payload["stray_binary"] = Json::binary({1, 2, 3}, 0);

    // Copying the finished payload and overwriting only the picture slots means that any other
    // difference comes from the body builder.
    Json expected = payload;
    expected["init_images"] = Json::array({base64(small), base64(two)});
    Json &units = expected["alwayson_scripts"]["controlnet"]["args"];
    units[0]["input_image"] = base64(big);
    units[0]["mask"] = "";
    units[1]["input_image"] = handedText.toByteArray().toStdString();

    const std::optional<QByteArray> body = pictures.buildNow(payload);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->toStdString(), expected.dump());
}

TEST(PictureJsonBody, aHandedOnTextThatIsNotPlainBase64IsEscapedAsJson)
{
    // A quote, a backslash and a line break would each break the JSON if the text were copied in
    // unescaped.
    const QByteArray odd = "ab\"c\\d\ne";
    PictureJsonBody pictures;
    const Json payload = Json::object({{"image", pictures.addBase64(odd, odd)}});
    EXPECT_EQ(pictures.buildNow(payload).value_or("").toStdString(), Json::object({{"image", odd.toStdString()}}).dump());
}

TEST(PictureJsonBody, theLoggedPayloadNamesEachPictureBySizeAndHoldsNoPicture)
{
    PictureJsonBody pictures;
    const Json payload = Json::object({{"prompt", "p"}, {"init_images", Json::array({pictures.add(noise(300, 5))})}});
    const Json logged = pictures.logged(payload);
    // 300 bytes make 100 groups of three and so 400 base64 characters: the size named is that of
    // the encoded text, not of the picture.
    EXPECT_EQ(logged.dump(), R"({"prompt":"p","init_images":["<picture: 400 base64 characters>"]})");
}

// Joins the parts in order until an empty one, which marks the end. A body that breaks off also
// ends this way, so the caller has to compare the length with size().
QByteArray streamed(StreamedBody &body)
{
    QByteArray out;
    while (true) {
        QFuture<QByteArray> part = body.next();
        // Blocks until the part is ready, so the next one is asked for only after this one has
        // arrived.
        const QByteArray bytes = part.result();
        if (bytes.isEmpty())
            return out;
        out += bytes;
    }
}

// Files are read part by part while the body is made; the parts, in order, are the whole body.
TEST(PictureJsonBody, filesAreReadIntoTheirPlacesAndTheStreamsPartsMakeTheWholeBody)
{
    const QTemporaryDir dir;
    // Five bytes past one 3 MB piece: the file needs a second piece, and the two bytes left over
    // from the groups of three need one padding character.
    const QByteArray bytes = noise((3 << 20) + 5, 6);
    const QString path = dir.filePath(QStringLiteral("in.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk before the body opens the file by its path.
    file.close();

    PictureJsonBody pictures;
    // The same file fills two places with an in-memory picture between them, so each place has to
    // read it from the start.
    const Json payload = Json::object({{"prompt", "p"},
                                       {"init_images", Json::array({pictures.addFile(path, bytes.size()), pictures.add("ab")})},
                                       {"mask", pictures.addFile(path, bytes.size())}});
    const std::string expected
        = Json::object({{"prompt", "p"}, {"init_images", Json::array({base64(bytes), "YWI="})}, {"mask", base64(bytes)}}).dump();
    EXPECT_EQ(pictures.buildNow(payload).value_or("").toStdString(), expected);
    // Made from the same pictures and payload as the body above, so building once must not use
    // them up.
    const std::shared_ptr<StreamedBody> stream = pictures.stream(payload);
    // The size is checked before the first part is asked for: it has to be known from the stated
    // file sizes alone.
    EXPECT_EQ(stream->size(), qint64(expected.size()));
    EXPECT_EQ(streamed(*stream).toStdString(), expected);
}

TEST(PictureJsonBody, aFileThatNoLongerReadsWholeLeavesTheBodyShort)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noise(1000, 7));
    file.close();
    PictureJsonBody pictures;
    // The file holds 1000 bytes but is announced with 2000, as if it had shrunk since it was
    // added.
    const Json payload = Json::object({{"image", pictures.addFile(path, 2000)}});
    // A body built in one go can still be withheld, so it yields nothing instead of a shortened
    // text.
    EXPECT_FALSE(pictures.buildNow(payload));
    const std::shared_ptr<StreamedBody> stream = pictures.stream(payload);
    // A stream has already announced its size when the read falls short; delivering fewer bytes
    // than that is how the failure shows.
    EXPECT_LT(streamed(*stream).size(), stream->size());
}

} // namespace
