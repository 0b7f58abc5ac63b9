#pragma once

#include "net/mix_type.h"

#include <QList>

// The art-fusion style categories of a tool window (kept by its art-fusion style manager),
// replaced by the list the main window sends.
class IArtStyleCategories {
public:
    virtual ~IArtStyleCategories() = default;
    virtual void replaceMixStyleList(const QList<MixType> &list) = 0;
};
