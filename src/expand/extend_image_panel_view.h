#pragma once

#include <QWidget>

#include <memory>

class AIWinTapBar;
class CropImageBloc;
class ExtendHistoryStrip;
class ExtendImagePanelBloc;
class ExtendPromptBox;
class I18N;
class ImageLoaderX;
class InsertBtn;
class QStackedWidget;
class QVBoxLayout;
class TipDialogWidgets;

// The expand panel under the work area: the tab bar, then the settings tab (the prompt box, the
// advanced and generate buttons) or the history tab (the strip of results and the insert button).
// It draws its own logic's state and the window's (tab, selection, generation), and follows both.
class ExtendImagePanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr double bodyHeight = 102;
    static constexpr double designHeight = 147;

    struct Services {
        std::shared_ptr<I18N> texts;
        std::shared_ptr<ImageLoaderX> loader;
        std::shared_ptr<TipDialogWidgets> tips;
    };

    ExtendImagePanelView(ExtendImagePanelBloc &bloc, CropImageBloc &parentBloc, Services services,
                         QWidget *parent = nullptr);

    AIWinTapBar *tabBar() const { return m_tabBar; }
    ExtendPromptBox *promptBox() const { return m_prompt; }
    ExtendHistoryStrip *strip() const { return m_strip; }
    QWidget *advancedButton() const { return m_advanced; }
    QWidget *generateButton() const { return m_generate; }
    InsertBtn *insertButton() const { return m_insert; }
    // The body shown now: 0 settings, 1 history.
    int shownBody() const;

    void render();
    // Draws every text again in the current language.
    void retranslate();

private:
    QWidget *settingsBody();
    QWidget *historyBody();
    void renderTabs(int selected, int count);

    ExtendImagePanelBloc &m_bloc;
    CropImageBloc &m_parent;
    Services m_s;
    QVBoxLayout *m_column;
    AIWinTapBar *m_tabBar = nullptr;
    int m_tabCount = 0;
    QStackedWidget *m_bodies;
    ExtendPromptBox *m_prompt = nullptr;
    ExtendHistoryStrip *m_strip = nullptr;
    QWidget *m_advanced = nullptr;
    QWidget *m_generate = nullptr;
    InsertBtn *m_insert = nullptr;
};
