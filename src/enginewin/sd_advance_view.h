#pragma once

#include "fleet/multi_window_listener.h"
#include "winkit/advanced_input_type.h"

#include <QWidget>

#include <map>
#include <memory>

class AdvanceModelChoice;
class AdvanceSlider;
class DropdownBtn;
class I18N;
class WebLinkOpener;
class LoadingPageWrapper;
class QLineEdit;
class SdAdvanceBloc;
class WindowController;

// The advanced settings window's screen: the title bar, three rows of two setting panels (model
// and sampler; steps and text strength; seed and picture difference, the last row by operation)
// and the help strip at the bottom. It renders its logic object's state, turns input into its
// events, and passes its window's focus and moves on.
class SdAdvanceView : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    SdAdvanceView(SdAdvanceBloc &bloc, std::shared_ptr<WindowController> controller, std::shared_ptr<I18N> texts,
                  std::shared_ptr<const WebLinkOpener> web, QWidget *parent = nullptr);
    ~SdAdvanceView() override;

    // The controls, as drawn now.
    DropdownBtn *modelDropdown() const;
    DropdownBtn *samplerDropdown() const { return m_sampler; }
    AdvanceSlider *slider(AdvancedInputType type) const;
    QLineEdit *input(AdvancedInputType type) const;
    QWidget *arrow(AdvancedInputType type, bool up) const;
    QLineEdit *seedInput() const { return m_seed; }
    QWidget *resetButton() const { return m_reset; }
    QWidget *seedPanel() const { return m_seedPanel; }
    QWidget *picDiffPanel() const { return m_picDiffPanel; }
    QWidget *modelPanel() const { return m_modelPanel; }
    QWidget *introduction() const { return m_introduction; }
    QWidget *toolbar() const { return m_toolbar; }

    void onWindowFocus() override;
    void onWindowResized() override;
    void onWindowMove() override;

private:
    struct NumberControls {
        QWidget *panel = nullptr;
        AdvanceSlider *slider = nullptr;
        QLineEdit *input = nullptr;
        QWidget *up = nullptr;
        QWidget *down = nullptr;
    };

    void rebuild();
    void render();
    QWidget *panel(const QString &title, const QString &tip, QWidget *content);
    QWidget *modelBox();
    QWidget *samplerBox();
    NumberControls numberPanel(AdvancedInputType type);
    QWidget *seedBox();
    QWidget *introductionStrip();
    void renderModel();

    SdAdvanceBloc &m_bloc;
    std::shared_ptr<WindowController> m_controller;
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<const WebLinkOpener> m_web;
    LoadingPageWrapper *m_wrapper = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_toolbar = nullptr;
    QString m_title;
    QWidget *m_modelPanel = nullptr;
    AdvanceModelChoice *m_model = nullptr;
    DropdownBtn *m_sampler = nullptr;
    std::map<AdvancedInputType, NumberControls> m_numbers;
    QWidget *m_seedPanel = nullptr;
    QLineEdit *m_seed = nullptr;
    QWidget *m_reset = nullptr;
    QWidget *m_picDiffPanel = nullptr;
    QWidget *m_introduction = nullptr;
};
