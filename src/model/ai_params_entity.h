#pragma once

#include "model/ai_operate_key.h"
#include "model/prompt_type.h"

#include <QList>
#include <QString>

// The main panel's parameters of one generation.
class AIParamsEntity {
public:
    AIParamsEntity();

    QString pid;  // generation id (ms since the epoch) and name of its export folder
    PromptType promptType = PromptType::prompt;
    AIOperateKey operateKey = AIOperateKey::text_to_pic;
    QString prompt;
    QString negativePrompt;
    bool followSelection = false;  // text to picture: take the selection's size
    int width = 512;
    int height = 512;
    QList<int> selectionSize = {0, 0};
    int upscalingResize = 2;

    // Whether the operation needs a Photoshop selection.
    bool needRect() const;
    int generateWidth() const;
    int generateHeight() const;

private:
    bool usesOwnSize() const;
};
