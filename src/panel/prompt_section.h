#pragma once

class IndexBloc;
class PanelTexts;
class QLabel;
class QPlainTextEdit;
class QWidget;
struct GenerationPanelServices;

// The generation panel's prompt section: the positive and negative tabs, the prompt words
// window's button and the prompt field, kept in step with the panel's prompt controllers.
class PromptSection {
public:
    PromptSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts);

    QWidget *build();
    void render();
    QPlainTextEdit *field() const { return m_field; }
    QWidget *wordsButton() const { return m_words; }

private:
    void onTyped();

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    PanelTexts &m_texts;

    QLabel *m_positiveTab = nullptr;
    QLabel *m_negativeTab = nullptr;
    QWidget *m_words = nullptr;
    QPlainTextEdit *m_field = nullptr;
    bool m_syncing = false;
};
