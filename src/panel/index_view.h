#pragma once

#include "core/lang.h"
#include "ui/web_link_opener.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AIConnStateView;
class DropdownBtn;
class ElidedLabel;
class GenerateButton;
class I18N;
class ImageGenItemView;
class IndexBloc;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class ReorderableGrid;
class TextController;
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
    GenerateButton *generateButton() const { return m_generate; }
    ReorderableGrid *resultGrid() const { return m_grid; }
    // The tile of a result id, when it has been made.
    ImageGenItemView *tile(const QString &pid) const;
    QWidget *tipStrip() const { return m_tipStrip; }
    QLineEdit *widthField() const { return m_width; }
    QLineEdit *heightField() const { return m_height; }
    QPlainTextEdit *promptField() const { return m_promptField; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString text(const char *key) const;
    // A text of the language tables, drawn now and drawn again after every language switch: the
    // widgets are made once, so each keeps how to draw its text.
    void drawText(std::function<void()> draw);
    QLabel *textLabel(const char *key, double designSize, QColor colour = Qt::white);
    // A section's title with its tip icon.
    QWidget *tipTitle(const char *title, const char *tip);
    void retranslate();
    QWidget *divider(const QString &name);
    QWidget *buildEnginePanel();
    QWidget *buildOperationPanel();
    QWidget *buildTargetPanel();
    QWidget *buildUpscalingPanel();
    QWidget *buildPromptPanel();
    QWidget *buildSizePanel();
    QWidget *buildAdvancedRow();
    QWidget *buildGenerateAgainRow();
    QWidget *buildResults();
    QWidget *buildBottomBar();
    QLineEdit *sizeField(bool width);

    void renderEngine();
    void renderPrompt();
    // For the process tests: the prompts the panel shows and where its prompt words button lies.
    void recordPrompt();
    // For the real-window tests: the operation, the engine's state and where generate lies.
    void recordPanel();
    void renderSize();
    void renderBottom();
    void renderResults();
    void onGenerateTap();
    void onSizeEdited(bool width, const QString &typed);
    void openHelp();
    void layoutBottomBar();

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    std::shared_ptr<I18N> m_texts;
    // The tutorial and help links: an address no browser takes is copied and shown.
    WebLinkOpener m_links;
    std::vector<std::function<void()>> m_drawTexts;
    Lang m_drawnLang = Lang::zh_CN;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_bottomSpace = nullptr;

    QWidget *m_engineNone = nullptr;
    QWidget *m_engineBox = nullptr;
    ElidedLabel *m_engineName = nullptr;
    QWidget *m_promptWords = nullptr;
    AIConnStateView *m_connState = nullptr;

    DropdownBtn *m_operation = nullptr;
    QLabel *m_targetText = nullptr;
    QWidget *m_expandLink = nullptr;
    DropdownBtn *m_amplify = nullptr;

    QLabel *m_positiveTab = nullptr;
    QLabel *m_negativeTab = nullptr;
    QPlainTextEdit *m_promptField = nullptr;
    bool m_syncingPrompt = false;
    bool m_promptRecordPending = false;
    bool m_panelRecordPending = false;
    std::string m_panelRecorded;

    QLabel *m_followIcon = nullptr;
    std::optional<bool> m_followShown;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    bool m_syncingSize = false;

    QWidget *m_again = nullptr;
    ReorderableGrid *m_grid = nullptr;
    QWidget *m_gallery = nullptr;
    QStringList m_shownKeys;

    QWidget *m_bottomBar = nullptr;
    QWidget *m_tipStrip = nullptr;
    QLabel *m_tipText = nullptr;
    QLabel *m_tipLink = nullptr;
    GenerateButton *m_generate = nullptr;
};
