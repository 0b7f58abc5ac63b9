#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// The system file picker, a dialog of the window that asks.
class FilePicker {
public:
    // Opens the picker for one file of any kind (or of the kinds `nameFilter` names, as
    // QFileDialog writes them: "Images (*.png *.jpg)"), without a nested event loop; the chosen
    // path, or nothing when the user cancelled. While a picker of this window is open a second
    // call answers nothing at once.
    static QCoro::Task<std::optional<QString>> open(QWidget *parent = nullptr, QString nameFilter = {});
    static bool isPickerOpen();
};
