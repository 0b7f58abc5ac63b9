#pragma once

#include "model/prompt_translate.h"
#include "model/prompt_word_list.h"
#include "net/base_response.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CancelToken;
class IMainWindowParams;

// The prompt library calls of the prompt words window. Each starts from the main window's common
// parameters; the list calls then add the window's own, which win for names in both. A call keeps
// its own copies of its collaborators, so the object may go away while the call runs. A call given
// a cancel token ends as cancelled once the token is (a closing window's requests).
class PromptApis {
public:
    // `mainWindow` is the tool window's channel to the main window; without one (the main window
    // itself) the calls start from an empty map.
    PromptApis(NetX netx, std::shared_ptr<IMainWindowParams> mainWindow);

    QCoro::Task<BaseResponse<PromptWordList>> getPromptList(qint64 tid, qint64 page,
                                                            std::shared_ptr<CancelToken> cancelToken = {}) const;
    QCoro::Task<BaseResponse<PromptWordList>> searchPrompt(QString search, qint64 page,
                                                           std::shared_ptr<CancelToken> cancelToken = {}) const;
    // Into English when the text holds a Chinese character, else into Chinese.
    QCoro::Task<BaseResponse<PromptTranslate>> translatePrompt(QString text,
                                                               std::shared_ptr<CancelToken> cancelToken = {}) const;

private:
    NetX m_netx;
    std::shared_ptr<IMainWindowParams> m_mainWindow;
};
