#pragma once

#include "net/toaster.h"

#include <QStringList>

// Keeps the language key of every toast the network layer asked for.
class RecordingToaster : public Toaster {
public:
    void showCenterToastLang(const QString &langKey) override { keys << langKey; }
    QStringList keys;
};
