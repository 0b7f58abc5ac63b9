#pragma once

#include "ui/web_link_opener.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class EngineOperationSection;
class GenerateButton;
class GenerateResultsSection;
class ImageGenItemView;
class IndexBloc;
class PanelTexts;
class PromptSection;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class ReorderableGrid;
class SizeUpscalingSection;
struct GenerationPanelServices;

// The generation panel: the engine, operation and target panels, the prompt, size and upscaling
// sections, the advanced row, the generate-again row and the result grid in a scrolling list,
// and the bottom bar with the slow-generation strip and the generate button. It draws the
// panel's logic state and the window's generation state (AIPanelManager) at every render(); its
// widgets are made once and updated in place, so a progress tick costs the repaint of what
// changed, whatever the number of results.
class IndexView : public QWidget {
    Q_OBJECT
public:
    IndexView(IndexBloc &bloc, const GenerationPanelServices &services, QWidget *parent = nullptr);
    ~IndexView() override;

    void render();

    // The list's sections by name ("targetPanel", "promptPanel", ...), for the frame and tests.
    QWidget *section(const QString &name) const;
    GenerateButton *generateButton() const;
    ReorderableGrid *resultGrid() const;
    // The tile of a result id, when it has been made.
    ImageGenItemView *tile(const QString &pid) const;
    QWidget *tipStrip() const;
    QLineEdit *widthField() const;
    QLineEdit *heightField() const;
    QPlainTextEdit *promptField() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *divider(const QString &name);
    // For the process tests: the prompts the panel shows and where its prompt words button lies.
    void recordPrompt();
    // For the real-window tests: the operation, the engine's state and where generate lies.
    void recordPanel();
    void layoutBottomBar();

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    std::unique_ptr<PanelTexts> m_texts;
    // The tutorial and help links: an address no browser takes is copied and shown.
    WebLinkOpener m_links;
    std::unique_ptr<EngineOperationSection> m_engine;
    std::unique_ptr<PromptSection> m_prompt;
    std::unique_ptr<SizeUpscalingSection> m_size;
    std::unique_ptr<GenerateResultsSection> m_results;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_bottomBar = nullptr;

    bool m_promptRecordPending = false;
    bool m_panelRecordPending = false;
    std::string m_panelRecorded;
};
