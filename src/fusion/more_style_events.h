#pragma once

#include "fusion/art_fusion_model.h"
#include "model/pic_item.h"

#include <QString>

// The events of the style browser's logic (MoreStyleBloc).

// The two numbers of the art fusion request that the advanced dialog edits. Do not reorder.
enum class StyleInputType { style_strength, detail_strength };

struct MoreStyleInitEvent {};
// The strip's failed list was tapped: it is asked for again.
struct RetryStyleListEvent {};
struct MoreStyleRefreshEvent {};

// A tab of the browser was tapped: 0 style choice, 1 fusion record.
struct ChangePanelEvent {
    int currentState = 0;
};

struct CustomStylePicEvent {};

struct StyleSliderEvent {
    StyleInputType type = StyleInputType::style_strength;
    double value = 0;
};

// The text of a number field changed; the bounds and the step are the field's. `finished`: the
// user left the field or confirmed it; before that the text may be a number on its way ("0" of
// "0.5").
struct StyleInputChangedEvent {
    StyleInputType type = StyleInputType::style_strength;
    QString value;
    double max = 0;
    double min = 0;
    double step = 0;
    bool finished = true;
};

struct StyleUpDownButtonEvent {
    StyleInputType type = StyleInputType::style_strength;
    bool isUp = true;
    double max = 0;
    double min = 0;
    double step = 0;
};

// The advanced dialog closed by its close icon: the engine writes its configuration, with the
// strengths of the events before this one.
struct SaveAdvancedEvent {};

struct SelectModelTypeEvent {
    ArtFusionModel model = ArtFusionModel::Canny;
};

// The pointer entered fusion-record item `index` (-1: left it).
struct ChangeHoverEvent {
    int index = -1;
};

// A style picture of the strip or of the sheet's grid was tapped.
struct ChooseStyleEvent {
    enum class From { strip, grid };
    PicItem item;
    From from = From::strip;
};

// The custom tile was tapped: a picture from disk.
struct PickCustomStyleEvent {};

// A category tab of the sheet was tapped.
struct ChangeCategoryEvent {
    int index = 0;
};
