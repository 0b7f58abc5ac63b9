#pragma once

#include "toolwin/photo_shop_setting_bloc.h"

#include "platform/file_picker_utils.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class QLabel;
class QLineEdit;
class UIX;
class WebLinkOpener;

// The installation dialog of the Photoshop settings window: the Photoshop executable's path
// (typed, or picked and checked) and a note that becomes the installation's name. It edits its own
// copy of the entry, so closing it without saving leaves the list as it was; save and delete go to
// the settings logic as events, and the logic closes it.
class PSConfigDialog : public QWidget {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<I18N> texts;
        std::shared_ptr<UIX> uix;
        PhotoShopSettingBloc *bloc = nullptr;
        FilePickerUtils::IsConfigured isConfigured;
        std::shared_ptr<const WebLinkOpener> web;
        QUrl helpPage;  // where to find the Photoshop installation path
    };

    PSConfigDialog(PhotoShopSettingDialogs::ConfigRequest request, Collaborators with, QWidget *parent = nullptr);

    const PhotoshopItem &entry() const { return m_request.entry; }
    QLineEdit *pathBox() const { return m_path; }
    QLineEdit *notesBox() const { return m_notes; }
    QWidget *deleteButton() const { return m_delete; }
    QWidget *saveButton() const { return m_save; }
    QWidget *fileIcon() const { return m_file; }

    // Runs the pick of the file icon.
    QCoro::Task<> pick();
    // Draws its texts in the current language.
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void save();

    PhotoShopSettingDialogs::ConfigRequest m_request;
    Collaborators m_with;
    QString m_originalPath;
    // The note the entry came with stands in the empty box in place of the hint.
    QString m_originalName;
    QLabel *m_title = nullptr;
    QLabel *m_howToView = nullptr;
    QLabel *m_notesTitle = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_notes = nullptr;
    QWidget *m_delete = nullptr;
    QWidget *m_save = nullptr;
    QWidget *m_file = nullptr;
};
