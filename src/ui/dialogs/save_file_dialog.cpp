#include "ui/dialogs/save_file_dialog.h"

#include "core/app_paths.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QPalette>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {

QPalette darkDialogPalette()
{
    QPalette colours;
    colours.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Base, QColor(0x41, 0x41, 0x41));
    colours.setColor(QPalette::AlternateBase, QColor(0x3A, 0x3A, 0x3A));
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::PlaceholderText, QColor(0xA7, 0xA7, 0xA7));
    colours.setColor(QPalette::Button, QColor(0x41, 0x41, 0x41));
    colours.setColor(QPalette::ButtonText, Qt::white);
    colours.setColor(QPalette::Highlight, QColor(0x3A, 0xB0, 0xFA));
    colours.setColor(QPalette::HighlightedText, Qt::white);
    colours.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
    colours.setColor(QPalette::ToolTipText, Qt::white);
    colours.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    colours.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return colours;
}

} // namespace

QString SaveFileDialog::startFolder()
{
    // A folder that is not there would leave the dialog in the program's working folder.
    for (const QString &folder : {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                  AppPaths::downloadsDir(), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QDir::homePath();
}

QCoro::Task<std::optional<QString>> SaveFileDialog::ask(QWidget *parent, QString suggestedName)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QString(), QDir(startFolder()).filePath(suggestedName));
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The program's dark look; a dialog of the system's own (Windows, macOS) keeps the system's.
    dialog->setPalette(darkDialogPalette());
    dialog->setStyleSheet(QStringLiteral(
        "QFileDialog { background: #303030; }"
        "QLineEdit, QComboBox, QListView, QTreeView { background: #414141; color: white;"
        " border: 1px solid #484848; border-radius: 4px; selection-background-color: #3AB0FA; }"
        "QHeaderView::section { background: #3A3A3A; color: #A7A7A7; border: none; padding: 4px; }"
        "QPushButton { background: #414141; color: white; border: 1px solid #555555; border-radius: 4px;"
        " padding: 4px 14px; }"
        "QPushButton:default { background: #3AB0FA; border-color: #3AB0FA; }"
        "QPushButton:hover { border-color: #3AB0FA; }"
        "QToolButton { background: transparent; border: none; }"));
    // The answer is awaited through a future, not the dialog's own signal: the dialog is deleted as
    // it closes (and with its window), which would drop a resumption queued to it.
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, dialog](int result) {
        const QStringList files = dialog ? dialog->selectedFiles() : QStringList();
        answer->addResult(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first())
                                                                          : std::nullopt);
        answer->finish();
    });
    // A finished promise takes no more: this only answers a dialog that went unanswered.
    QObject::connect(dialog, &QObject::destroyed, [answer] {
        answer->addResult(std::nullopt);
        answer->finish();
    });
    QFuture<std::optional<QString>> answered = answer->future();
    // open() shows it window-modal and returns at once; the answer is awaited, not looped for.
    dialog->open();
    co_return co_await answered;
}
