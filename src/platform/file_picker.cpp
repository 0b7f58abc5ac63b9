#include "platform/file_picker.h"

#include "core/log_x.h"

#include <QFileDialog>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

// One picker per window: the window is one process, so one flag per process.
bool pickerOpen = false;

} // namespace

bool FilePicker::isPickerOpen()
{
    return pickerOpen;
}

QCoro::Task<std::optional<QString>> FilePicker::open(QWidget *parent, QString nameFilter)
{
    if (pickerOpen)
        co_return std::nullopt;
    pickerOpen = true;
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    // The answer is awaited through a future, not the dialog's own signal: the dialog may be
    // destroyed with its parent before it is answered, and the picker must not stay busy then.
    auto answer = std::make_shared<QPromise<QStringList>>();
    answer->start();
    // Every way out leaves one result (awaiting a future reads it); a finished promise takes no more.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int result) {
        answer->addResult(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
        answer->finish();
    });
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        answer->addResult(QStringList());
        answer->finish();
    });
    QFuture<QStringList> answered = answer->future();
    dialog->open();
    const QStringList chosen = co_await answered;
    pickerOpen = false;
    if (dialog)
        dialog->deleteLater();

    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    LogX::d(QStringLiteral("FilePicker 选择文件路径：") + chosen.first());
    co_return chosen.first();
}

