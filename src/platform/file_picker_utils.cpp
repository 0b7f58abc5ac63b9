#include "platform/file_picker_utils.h"

#include "core/log_x.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

// One picker per window: the window is one process, so one flag per process.
bool pickerOpen = false;

QString selectionTip(FilePickerUtils::System system)
{
    switch (system) {
    case FilePickerUtils::System::windows:
        return QStringLiteral("请选择 Photoshop.exe 应用程序");
    case FilePickerUtils::System::macos:
        return QStringLiteral("请选择 Photoshop 应用程序");
    case FilePickerUtils::System::other:
        break;
    }
    return {};
}

} // namespace

FilePickerUtils::System FilePickerUtils::currentSystem()
{
    return currentOsFamily();
}

bool FilePickerUtils::isPickerOpen()
{
    return pickerOpen;
}

QCoro::Task<std::optional<QString>> FilePickerUtils::open(QWidget *parent, QString nameFilter)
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

FilePickerUtils::Check FilePickerUtils::checkPSExecutable(const QString &path, const IsConfigured &isConfigured,
                                                          bool inMultiWindow, System system)
{
    Q_UNUSED(inMultiWindow);
    if (path.isEmpty())
        return {false, selectionTip(system)};

    // A bundle chosen as a folder may come with a trailing separator, which would hide its name.
    const QFileInfo info(QDir::cleanPath(path));
    const bool present = system == System::windows ? info.isFile()
                         : system == System::macos ? info.isDir()
                                                   : info.exists();
    if (!present)
        return {false, QStringLiteral("您选择的文件路径不存在")};

    const QString name = info.fileName();
    const bool namesPhotoshop = name.contains(QLatin1String("photoshop"), Qt::CaseInsensitive);
    const bool nameFits = system == System::windows ? namesPhotoshop && name.endsWith(QLatin1String(".exe"))
                          : system == System::macos ? namesPhotoshop && name.endsWith(QLatin1String(".app"))
                                                    : true;
    if (!nameFits)
        return {false, selectionTip(system)};

    if (isConfigured && isConfigured(path))
        return {false, QStringLiteral("该版本 Photoshop 已添加过了")};
    return {true, {}};
}
