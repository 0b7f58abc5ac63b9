#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// The two tabs over the window's body (the library and the history), each an icon and a label,
// on the background picture of the selected one; a line runs on under the rest of the width.
class PromptTopTabs : public QWidget {
    Q_OBJECT
public:
    PromptTopTabs(std::shared_ptr<const I18N> texts, std::function<void(int index)> onTap, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    void setSelected(int index);
    void retranslate();
    // Where tab `index` lies.
    QRect tabRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::shared_ptr<const I18N> m_texts;
    std::function<void(int)> m_onTap;
    QStringList m_labels;
    int m_selected = 0;
};
