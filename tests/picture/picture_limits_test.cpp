#include "picture/picture_limits.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The largest selection with its padding, as the plug-in exports it, read as the program reads
// an exported picture.
TEST(PictureLimits, theLargestPaddedSelectionDecodes)
{
    constexpr int side = PictureLimits::largestSelectionPx + 2 * PictureLimits::selectionPaddingPx;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ori.png"));
    {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(qRgba(30, 60, 90, 255));
        picture.setPixel(side - 1, side - 1, qRgba(200, 100, 50, 128));
        QImageWriter writer(path, "png");
        writer.setQuality(90);  // little compression: the picture is large, its content plain
        ASSERT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
    }

    const int qtDefault = QImageReader::allocationLimit();
    PictureLimits::install();
    QImageReader reader(path);
    const QImage decoded = reader.read();
    const QString error = reader.errorString();
    QImageReader::setAllocationLimit(qtDefault);

    ASSERT_FALSE(decoded.isNull()) << error.toStdString();
    EXPECT_EQ(decoded.size(), QSize(side, side));
    EXPECT_EQ(decoded.pixel(side - 1, side - 1), qRgba(200, 100, 50, 128));
    EXPECT_EQ(decoded.pixel(0, 0), qRgba(30, 60, 90, 255));
}
