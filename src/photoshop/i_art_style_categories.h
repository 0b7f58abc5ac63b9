#pragma once

#include "net/mix_type.h"

#include <QList>

// The art-fusion style categories of a tool window, replaced by the list the main window sends.
// The art-fusion style manager registers it.
class IArtStyleCategories {
public:
    static constexpr const char *serviceName = "IArtStyleCategories";
    virtual ~IArtStyleCategories() = default;
    virtual void replaceMixStyleList(const QList<MixType> &list) = 0;
};
