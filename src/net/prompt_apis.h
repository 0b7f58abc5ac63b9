#pragma once

#include "model/prompt_translate.h"
#include "model/prompt_word_list.h"
#include "net/base_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The prompt library calls of the prompt words window. Each starts from the main window's common
// parameters; the list calls then add the window's own, which win for names in both.
class PromptApis {
public:
    static QCoro::Task<BaseResponse<PromptWordList>> getPromptList(qint64 tid, qint64 page);
    static QCoro::Task<BaseResponse<PromptWordList>> searchPrompt(QString search, qint64 page);
    // Into English when the text holds a Chinese character, else into Chinese.
    static QCoro::Task<BaseResponse<PromptTranslate>> translatePrompt(QString text);
};
