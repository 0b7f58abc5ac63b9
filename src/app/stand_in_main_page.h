#pragma once

#include "core/event_bus.h"
#include "core/lang.h"

#include <QWidget>

#include <memory>
#include <vector>

class I18N;
class QLabel;
class QPushButton;

// The main window's second page until the settings screen is built: the logo, a choice of the
// three languages and a button for each tool window, all in the current language. Choosing a
// language switches this window and every open tool window (switchLanguage).
//
// For the multi-process tests it records, after each drawing, the texts it shows, its native window
// and the centre of each control in that window as the start-up trace's "mainPage" record.
class StandInMainPage : public QWidget {
    Q_OBJECT
public:
    explicit StandInMainPage(std::shared_ptr<I18N> texts, QWidget *parent = nullptr);
    ~StandInMainPage() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct LanguageRow {
        Lang lang;
        QPushButton *button;
    };
    struct WindowButton {
        QString kind;
        QPushButton *button;
    };

    void render();
    void recordLayout();

    std::shared_ptr<I18N> m_texts;
    QLabel *m_logo;
    QLabel *m_slogan;
    QLabel *m_languageTitle;
    QLabel *m_windowsTitle;
    std::vector<LanguageRow> m_languages;
    std::vector<WindowButton> m_windows;
    Subscription m_languageChanged;
};
