#pragma once

#include "core/page_state.h"
#include "fusion/art_fusion_model.h"
#include "model/ai_operate_key.h"
#include "model/image_list_item.h"
#include "model/pic_item.h"
#include "net/mix_type.h"
#include "ui/lists/super_list_controller.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AbsAIEngine;
class StableDiffusionGlobalCfg;

// The style browser's state. Copies share the lists' controller, the engine and its configuration.
class MoreStyleState : public StateBase<MoreStyleState> {
public:
    // The operation whose engine settings the browser edits.
    AIOperateKey curOperate = AIOperateKey::art_fusion;
    // The style categories (the main window's), and the pictures of the first one (the strip).
    QList<MixType> categories;
    QList<PicItem> styleList;
    // The backend gave no list of the first category: the strip says so and offers to ask again.
    bool styleListFailed = false;
    // 0 style choice, 1 fusion record.
    int selectedTab = 0;

    // The chosen style picture and its address, the key of every highlight; the address is empty
    // for a picture from disk, whose path customStylePath then holds.
    qint64 selectedStyleId = 0;
    QString selectedStyleUrl;
    PicItem selectedStyle;
    QString customStylePath;
    // A pick of a picture from disk is running.
    bool customPickRunning = false;

    // The fusion-record item chosen in the browser.
    QString selectedPid;
    std::optional<ImageListItem> selectedItem;
    // Position of the fusion-record item under the pointer; -1 none.
    int hoverIndex = -1;

    // The style sheet: whether it shows, its category tab, and its grid's list.
    int categoryIndex = 0;
    bool sheetOpen = false;
    std::shared_ptr<SuperListController<PicItem>> gridController = std::make_shared<SuperListController<PicItem>>();

    // The current engine and its configuration, whose entry for curOperate holds the strengths
    // the advanced dialog edits; the default configuration (written nowhere) when it has none.
    std::shared_ptr<AbsAIEngine> engine;
    std::shared_ptr<StableDiffusionGlobalCfg> engineConfig;
    // The number the advanced dialog's detail strength field shows.
    QString detailText;
    // The model card the advanced dialog highlights.
    ArtFusionModel fusionModel = ArtFusionModel::Canny;
};
