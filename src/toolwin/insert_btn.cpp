/*
 * Keeps two ready-made pills with the same text, size and tap callback in one row and switches
 * looks by swapping which is visible. m_enabled records the look, so the flag and both
 * visibilities change together.
 */
#include "toolwin/insert_btn.h"

#include "core/i18n.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"

#include <QHBoxLayout>

namespace {

QString insertText(const std::shared_ptr<I18N> &texts)
{
    return texts ? texts->text(LangKey::insert_ps) : langKeyName(LangKey::insert_ps);
}

} // namespace

InsertBtn::InsertBtn(std::shared_ptr<I18N> texts, bool enabled, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_enabled(enabled)
    , m_active(ButtonWidgets::primaryActiveButton(insertText(m_texts), designHeight, {}, onTap, designWidth))
    , m_grey(ButtonWidgets::primaryNegativeGreyButton(insertText(m_texts), designHeight, {}, onTap, designWidth))
{
    setObjectName(QStringLiteral("insertBtn"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides centre the shown pill, as the hidden one takes no room in the
    // row.
    row->addStretch(1);
    row->addWidget(m_active, 0, Qt::AlignVCenter);
    row->addWidget(m_grey, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_active->setVisible(enabled);
    m_grey->setVisible(!enabled);
}

void InsertBtn::setEnabledLook(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_active->setVisible(enabled);
    m_grey->setVisible(!enabled);
}

void InsertBtn::retranslate()
{
    // The hidden pill takes the new text too, or the next change of look would bring back the old
    // language.
    m_active->setText(insertText(m_texts));
    m_grey->setText(insertText(m_texts));
}

PillButton *InsertBtn::shown() const
{
    return m_enabled ? m_active : m_grey;
}

#include "moc_insert_btn.cpp"
