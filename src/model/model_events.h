#pragma once

#include "model/image_list_item.h"
#include "model/pic_item.h"
#include "model/prompt_word_list_item.h"

#include <QList>
#include <QString>

// Window-wide bus events whose fields are records of this module (the plain ones are in
// core/global_events.h).

// A style list has been loaded: its first picture and style item.
struct SetInitPic {
    QString url;
    PicItem item;
};

// The user chose a picture of the fusion history.
struct ChangeHistoryCurrentImgItem {
    ImageListItem item;
};

// The user chose a style of the fusion style lists.
struct ChangeMoreStylePic {
    PicItem item;
};

// A prompt-history entry asks the prompt editor to preview it.
struct HistoryPromptPreview {
    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
    QString time;
};

// A prompt-history entry asks the prompt editor to take it over.
struct HistoryPromptToCurrent {
    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
};
