/*
 * Fills the content of a two-button dialog through chained setters and settles its title on first
 * request.
 */
#include "model/common_dialog_entity.h"

CommonDialogEntity CommonDialogEntity::build()
{
    return CommonDialogEntity();
}

CommonDialogEntity &CommonDialogEntity::setLeftButton(const QString &text, std::function<void()> onClick)
{
    leftText = text;
    leftClick = std::move(onClick);
    // Setting a button also shows it again if leftVisible was cleared before.
    leftVisible = true;
    return *this;
}

CommonDialogEntity &CommonDialogEntity::setRightButton(const QString &text, std::function<void()> onClick)
{
    rightText = text;
    rightClick = std::move(onClick);
    rightVisible = true;
    return *this;
}

QString CommonDialogEntity::title(const LangLookup &lookup)
{
    // The first answer is stored, so a later change of language does not alter the title.
    if (!m_title)
        m_title = lookup ? lookup(QStringLiteral("tip_wx")) : QString();
    return *m_title;
}
