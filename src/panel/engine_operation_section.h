#pragma once

class AIConnStateView;
class DropdownBtn;
class ElidedLabel;
class IndexBloc;
class PanelTexts;
class QLabel;
class QWidget;
class WebLinkOpener;
struct GenerationPanelServices;

// The generation panel's top sections: the engine (none yet, or its name and connection), the
// operation drop-down and the target line with the expand tutorial's link.
class EngineOperationSection {
public:
    EngineOperationSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts,
                           const WebLinkOpener &links);

    QWidget *buildEngine();
    QWidget *buildOperation();
    QWidget *buildTarget();

    // `target`: whether the operation shows the target panel.
    void render(bool target);
    void retranslate();
    QWidget *operationDropdown() const;

private:
    void renderEngine();

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    PanelTexts &m_texts;
    const WebLinkOpener &m_links;

    QWidget *m_engineNone = nullptr;
    QWidget *m_engineBox = nullptr;
    ElidedLabel *m_engineName = nullptr;
    AIConnStateView *m_connState = nullptr;
    DropdownBtn *m_operation = nullptr;
    QLabel *m_targetText = nullptr;
    QWidget *m_expandLink = nullptr;
};
