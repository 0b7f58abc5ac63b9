#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The splash poster already cut to the window, kept between runs as raw pixels. The packaged
// poster is a 750 x 1440 PNG whose decoding and smooth scaling held the splash's first frame back
// by several milliseconds on every start; the window's cut of it is read back in well under one.
// An entry names its source file by path, size and time, so a changed poster is cut anew.
class SplashPosterCache {
public:
    // `folder` holds the entries; it is made when the first entry is stored.
    explicit SplashPosterCache(QString folder);

    // The cut of `poster` for a window of `size`, when one was stored and the poster is unchanged.
    std::optional<QImage> load(const QString &poster, QSize size) const;
    // Stores `cut` as the cut of `poster` for a window of `size`, replacing any earlier one.
    bool store(const QString &poster, QSize size, const QImage &cut) const;

private:
    QString entryPath(const QString &poster, QSize size) const;

    QString m_folder;
};
