#pragma once

#include "ui/dialogs/ps_dialog_frame.h"

#include <QPointer>

#include <functional>

class PillButton;
class PluginDownloadLogic;
class ProgressPill;
class QHBoxLayout;
class QLabel;

// Offers the plug-in file when the current installation lacks it: "打开Ps目录" opens the plug-in
// folder, "下载插件文件" downloads the file (a bar shows the progress), and "我已添加" closes the
// dialog once the file is complete. The view follows a logic it does not own: a download goes on
// when the view closes.
class PixvaneDownloadDialog : public PsDialogFrame {
    Q_OBJECT
public:
    static constexpr const char *openFolderText = "打开Ps目录";
    static constexpr const char *downloadText = "下载插件文件";
    static constexpr const char *addedText = "我已添加";

    PixvaneDownloadDialog(PluginDownloadLogic *logic, const DialogTexts &texts, std::function<void()> closeTop,
                          std::function<void()> openHelp, QWidget *parent = nullptr);

    // The body for the logic's system.
    static QString bodyText(bool windows);

    PluginDownloadLogic *logic() const { return m_logic; }
    QLabel *bodyLabel() const { return m_body; }
    ProgressPill *progressBar() const { return m_progress; }
    PillButton *openFolderButton() const { return m_openFolder; }
    PillButton *secondButton() const { return m_second; }

private:
    void render();

    QPointer<PluginDownloadLogic> m_logic;
    QLabel *m_body = nullptr;
    ProgressPill *m_progress = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    PillButton *m_openFolder = nullptr;
    PillButton *m_second = nullptr;
    int m_secondShape = -1;
};
