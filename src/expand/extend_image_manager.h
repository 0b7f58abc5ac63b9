#pragma once

#include "model/prompt_word_list_item.h"
#include "model/result_history_store.h"

#include <QList>
#include <QString>

// The crop and expand window's store: the expand history "extends_history.json" (every
// successful expand result, newest first), the expand prompts with their word lists, and the
// flags that keep the window's dialogs single. One per window process; only the crop and expand
// window files it. The prompts and flags are never stored.
class ExtendImageManager : public ResultHistoryStore {
public:
    static constexpr const char *serviceName = "ExtendImageManager";

    static QString filePathIn(const QString &usrPath);

    explicit ExtendImageManager(std::function<QString()> historyPath, UsageLog usageLog = {});

    // The window's start: items whose result picture or geometry file is gone are dropped; the
    // file is rewritten only when one was.
    bool checkData();

    bool dialogOpen = false;      // the advanced dialog shows
    bool chineseDialog = false;   // the Chinese-prompt question shows
    QString prompt;
    QString negativePrompt;
    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
};
