#pragma once

#include "model/lang_lookup.h"

#include <QString>

#include <functional>
#include <optional>

// The content of the two-button dialog. Built by chaining:
//   CommonDialogEntity::build().setLeftButton(cancel, {}).setRightButton(ok, onOk)
class CommonDialogEntity {
public:
    static CommonDialogEntity build();

    CommonDialogEntity &setLeftButton(const QString &text, std::function<void()> onClick);
    CommonDialogEntity &setRightButton(const QString &text, std::function<void()> onClick);

    void setTitle(const QString &title) { m_title = title; }
    // The title; when none was set, the text of "tip_wx" as it reads the first time it is asked.
    QString title(const LangLookup &lookup);

    QString desc;
    QString leftText;
    QString rightText;
    std::function<void()> leftClick;
    std::function<void()> rightClick;
    bool leftVisible = true;
    bool rightVisible = true;

private:
    std::optional<QString> m_title;
};
