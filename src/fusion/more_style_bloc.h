#pragma once

#include "core/base_bloc.h"
#include "fusion/more_style_events.h"
#include "fusion/more_style_state.h"
#include "model/mix_style.h"

#include <QList>

#include <functional>
#include <memory>

class AIEngineManager;
class AIFactory;
class AIPanelManager;
class ArtStyleManager;
class EngineFileGate;
class IStyleBrowserPorts;
class PSClient;
class StableDiffusionAdvanceCfg;

// The style browser's logic: the style categories and the strip's pictures, the choice of a style
// (from the lists or from disk), the browser's tabs, the style sheet, the two strengths of the art
// fusion request (kept in the window's store at once, and in the current engine's configuration,
// which the advanced dialog writes when it closes), and the insert of a fusion-record item into
// Photoshop. It reaches the art fusion window's logic through the window's bus and the store.
class MoreStyleBloc : public BaseBloc<MoreStyleState> {
public:
    struct Collaborators {
        std::shared_ptr<ArtStyleManager> styles;
        // The main window's style categories (the window channel, which also hands them to the
        // store); empty without an answer.
        std::function<QCoro::Task<QList<MixType>>()> categories;
        std::shared_ptr<AIEngineManager> engines;
        std::shared_ptr<AIFactory> factory;
        // The window's generation state.
        std::shared_ptr<AIPanelManager> holder;
        std::shared_ptr<PSClient> ps;
        // Told of a picture the user picks, so that an engine may send it.
        std::shared_ptr<EngineFileGate> files;
        std::shared_ptr<IStyleBrowserPorts> ports;
    };

    static inline const QString busyText = QStringLiteral("正在生成中，请稍后再试");
    static inline const QString insertingText = QStringLiteral("正在插入图层，请稍等");
    // Photoshop is given this long after an insert before the window is minimised.
    static constexpr int insertSettleMs = 1000;

    explicit MoreStyleBloc(Collaborators collaborators, std::optional<RouteSettings> route = std::nullopt);
    ~MoreStyleBloc() override;

    void refresh() override;

    // Inserts the result of the fusion-record item chosen in the browser into Photoshop; a
    // successful insert minimises the window through `minimizeWindow`.
    QCoro::Task<> onDoInsertPsEvent(std::function<void()> minimizeWindow);

    // The fusion-record item chosen in the browser (the browser and the window's store alike); none
    // returns the window to the running generation.
    void selectHistoryItem(const std::optional<ImageListItem> &item);
    // Removes a fusion-record item from the history; the chosen item's removal leaves nothing
    // chosen anywhere, so the window stops showing a result whose record is gone.
    void deleteHistoryItem(ImageListItem item);

    // The pictures of the category the sheet's tab selects, by the category's id (the grid's
    // loader); an empty page without categories.
    QCoro::Task<MixStyle> categoryPictures();

    const std::shared_ptr<ArtStyleManager> &styles() const { return m_c.styles; }

private:
    QCoro::Task<> init();
    // Asks for the strip's pictures (the first category's); false when it failed and the strip
    // says so.
    QCoro::Task<bool> loadStrip();
    QCoro::Task<> openSheet();
    QCoro::Task<> pickCustomStyle();
    void changePanel(int index);
    void chooseStyle(const ChooseStyleEvent &event);
    void changeCategory(int index);
    void slide(const StyleSliderEvent &event);
    void upDown(const StyleUpDownButtonEvent &event);
    void typed(const StyleInputChangedEvent &event);
    // The engine writes its configuration, which holds the strengths set so far.
    QCoro::Task<> saveAdvanced();
    // Stores a detail strength everywhere it lives.
    void setDetail(qint64 value);
    void setWeight(double value);
    // The engine configuration's entry for the edited operation, or null.
    StableDiffusionAdvanceCfg *entry();
    bool generationBlocksChoice() const;
    void advancedChanged();

    Collaborators m_c;
    bool m_inserting = false;
    // The user chose a style (from the lists or from disk).
    bool m_styleChosen = false;
};
