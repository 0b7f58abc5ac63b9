#pragma once

#include <QString>

#include <optional>

class DropdownBtn;
class IndexBloc;
class PanelTexts;
class QLabel;
class QLineEdit;
class QWidget;
struct GenerationPanelServices;

// The generation panel's upscaling factor and its size section: the follow-the-target toggle and
// the width and height fields, which keep only what can be a size.
class SizeUpscalingSection {
public:
    SizeUpscalingSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts);

    QWidget *buildUpscaling();
    QWidget *buildSize();
    // `upscaling`: whether the operation shows the upscaling panel.
    void render(bool upscaling);
    QLineEdit *widthField() const { return m_width; }
    QLineEdit *heightField() const { return m_height; }

private:
    QLineEdit *sizeField(bool width);
    void onSizeEdited(bool width, const QString &typed);

    IndexBloc &m_bloc;
    const GenerationPanelServices &m_services;
    PanelTexts &m_texts;

    DropdownBtn *m_amplify = nullptr;
    QLabel *m_followIcon = nullptr;
    std::optional<bool> m_followShown;
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    bool m_syncing = false;
};
