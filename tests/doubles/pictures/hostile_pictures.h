#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>

// Pictures as a hostile CDN serves them: small files that decode to huge pictures, and files just
// under the picture download cap of 64 MB.
namespace HostilePictures {

// `picture` in a file format, as a writer with these settings writes it.
QByteArray encoded(const QImage &picture, const char *format, int quality = -1, bool progressive = false,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone);

// 5600 px a side, white with blue lines every 64 rows: about 100 KB as a PNG that decodes to 120 MB.
QByteArray decodeBombPng();
// The same as a progressive JPEG, which is decoded whole to be shrunk.
QByteArray progressiveDecodeBombJpeg();
// Noise of 3960 px a side, RGBA, stored without compression: 63 MB, just under the cap.
QByteArray nearCapPng();

} // namespace HostilePictures
