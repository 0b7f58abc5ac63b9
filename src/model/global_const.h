#pragma once

#include "model/ai_operate_key.h"
#include "model/window_mode.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Values every window reads. windowMode is the main window's display mode and changes while the
// program runs; the rest are fixed.
class GlobalConst {
public:
    static WindowMode windowMode;

    // The operations the generation panel offers, in the panel's order (matting is not offered).
    static const QList<AIOperateKey> &aiOperateList();

    static constexpr QSizeF minAreaSize{10, 10};
    static constexpr QSizeF minAreaSizeExtendPic{10, 10};
    static constexpr QSizeF maxAreaSize{2048, 2048};        // non_destructive
    static constexpr QSizeF maxAreaSizeBig{9999999, 9999999}; // every other operation

    // The upscaling choices of the panel.
    static const QStringList &amplify();

    // The fixed suffix of every negative prompt, of the main panel and of the AI tool windows.
    static const QString defaultNegativePrompt;
};
