#pragma once

#include <QList>

#include <qcoro/qcorotask.h>

// The ids of the open tool windows, from the multi-window host of the main window. Empty when
// the host cannot be asked.
class IOpenWindowsSource {
public:
    virtual ~IOpenWindowsSource() = default;
    virtual QCoro::Task<QList<int>> openSubWindowIds() = 0;
};
