#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// One tab of the prompt library's two bars. A category tab shows its name cut to one line, on the
// accent (top to bottom) while selected, followed by a separator line; a sub-category tab shows
// its name shrunk to fit, with the accent's underline under it while selected.
class PromptLibraryTab : public QWidget {
    Q_OBJECT
public:
    enum class Kind { category, subCategory };

    PromptLibraryTab(Kind kind, QString name, std::shared_ptr<const I18N> texts, std::function<void()> onTap,
                     QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Kind m_kind;
    QString m_name;
    QString m_shown;
    QFont m_font;
    std::shared_ptr<const I18N> m_texts;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_pressed = false;
};
