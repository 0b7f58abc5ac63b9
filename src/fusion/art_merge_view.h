// ArtMergeView: the art fusion window's screen.
#pragma once

#include "core/lang.h"
#include "fusion/more_style_panel.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class AILoadingUI;
class ArtMergeBloc;
class FusionPicture;
class HoverTapBox;
class I18N;
class ImageLoaderX;
class MergePanel;
class QLabel;
class QStackedWidget;
class WebLinkOpener;
class WindowController;

// The art fusion window's screen: under the title bar the exported picture and the style picture
// on the left, the result on the right (the generation's progress, the result with its insert and
// comparison, or a history item), and the style browser in a band at the bottom. It follows the
// window's states in place and turns the pointer's moves and taps into the logic's events.
class ArtMergeView : public QWidget {
    Q_OBJECT
public:
    static constexpr double styleSide = 311;
    static constexpr double loadingSide = 682;

    struct Parts {
        std::shared_ptr<I18N> texts;
        std::shared_ptr<ImageLoaderX> images;
        std::shared_ptr<WindowController> controller;
        // Opens `help` and the loading view's help link.
        std::shared_ptr<const WebLinkOpener> web;
        // The help document's art fusion section.
        QUrl help;
        MoreStylePanel::Parts browser;
    };

    ArtMergeView(ArtMergeBloc &bloc, Parts parts, QWidget *parent = nullptr);
    ~ArtMergeView() override;

    // For the tests and the screenshots.
    MoreStylePanel *browser() const { return m_browser; }
    QWidget *styleArea() const;
    QWidget *chooseStyleButton() const { return m_chooseStyle; }
    QWidget *resultArea() const;
    QWidget *compareIcon() const;
    QWidget *downloadIcon() const { return m_download; }
    QWidget *insertLayer() const;
    QWidget *insertButton() const { return m_insertButton; }
    FusionPicture *resultPicture() const { return m_result; }
    FusionPicture *exportPicture() const { return m_export; }
    AILoadingUI *loadingView() const { return m_loading; }
    // Which of the result area's views shows: "normal", "empty", "loading", "result".
    QString resultShown() const;
    bool loadingScreenShown() const;

private:
    void render();
    // Draws every text again in the current language, after a language change.
    void retranslate();
    void renderResult();
    void placeResultLayer();
    QWidget *leftColumn();
    QWidget *resultColumn();
    QString styleUrl() const;
    // The window's state and where its controls lie, for the runs that drive the real window.
    void scheduleRecord();
    void recordLayout();

    ArtMergeBloc &m_bloc;
    Parts m_parts;
    // The language the texts on the screen are in.
    Lang m_lang;
    QWidget *m_toolbar = nullptr;
    QStackedWidget *m_screens;
    MoreStylePanel *m_browser = nullptr;
    MergePanel *m_exportPanel = nullptr;
    MergePanel *m_stylePanel = nullptr;
    FusionPicture *m_export = nullptr;
    HoverTapBox *m_styleArea = nullptr;
    FusionPicture *m_style = nullptr;
    QWidget *m_styleVeil = nullptr;
    QWidget *m_chooseStyle = nullptr;
    MergePanel *m_resultArea = nullptr;
    QStackedWidget *m_resultViews = nullptr;
    QLabel *m_generateHint = nullptr;
    QLabel *m_startHint = nullptr;
    QWidget *m_loadingHolder = nullptr;
    AILoadingUI *m_loading = nullptr;
    QString m_loadingFor;
    QWidget *m_resultHolder = nullptr;
    FusionPicture *m_result = nullptr;
    HoverTapBox *m_insertLayer = nullptr;
    QWidget *m_insertButton = nullptr;
    QLabel *m_insertText = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_download = nullptr;
    HoverTapBox *m_compare = nullptr;
    QLabel *m_compareIcon = nullptr;
    bool m_reported = false;
    bool m_recordPending = false;
};
