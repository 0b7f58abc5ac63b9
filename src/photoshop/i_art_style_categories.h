#pragma once

#include "net/mix_type.h"

#include <QList>

// The art-fusion style categories a window keeps (its art-fusion style manager): the main window's
// follow the login data and answer its event service; a tool window's are replaced by the list the
// main window sends.
class IArtStyleCategories {
public:
    virtual ~IArtStyleCategories() = default;
    virtual void replaceMixStyleList(const QList<MixType> &list) = 0;
    virtual QList<MixType> mixStyleList() const = 0;
};
