#pragma once

#include <QPointer>
#include <QStringList>

class GenerateButton;
class ImageGenItemView;
class IndexBloc;
class PanelTexts;
class QLabel;
class QWidget;
class ReorderableGrid;
class WebLinkOpener;
struct GenerationPanelServices;

// The generation panel's lower sections: the advanced row, the generate-again row, the result grid
// (or the empty gallery), and the bottom bar with the slow-generation strip and the generate
// button, which follow the running generation's engine.
class GenerateResultsSection {
public:
    // The height of the bottom bar's button row and of its strip, in design units.
    static constexpr double barHeight = 64;
    static constexpr double tipStripHeight = 24;

    GenerateResultsSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts,
                           const WebLinkOpener &links);

    QWidget *buildAdvanced();
    QWidget *buildGenerateAgain();
    QWidget *buildResults();
    QWidget *buildBottomBar();
    void render();

    GenerateButton *generateButton() const { return m_generate; }
    ReorderableGrid *resultGrid() const { return m_grid; }
    ImageGenItemView *tile(const QString &pid) const;
    QWidget *tipStrip() const { return m_tipStrip; }
    QWidget *bottomBar() const { return m_bottomBar; }

private:
    void renderResults();
    void renderBottom();
    void onGenerateTap();
    void openHelp();

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    PanelTexts &m_texts;
    const WebLinkOpener &m_links;

    QWidget *m_again = nullptr;
    ReorderableGrid *m_grid = nullptr;
    QWidget *m_gallery = nullptr;
    QStringList m_shownKeys;

    QWidget *m_bottomBar = nullptr;
    QWidget *m_tipStrip = nullptr;
    QLabel *m_tipText = nullptr;
    QLabel *m_tipLink = nullptr;
    // Guards the cancel question's answer, which may come after the panel is gone.
    QPointer<GenerateButton> m_generate;
};
