#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

// A settings field's title followed by a tip icon. Hovering the icon shows the tip in a small dark
// rounded box beside it, inside the window (a layer of the window, not a tool-tip window, so it
// looks the same on every system); the icon shows even when the tip is empty.
class TipTitle : public QWidget {
    Q_OBJECT
public:
    TipTitle(const QString &title, const QString &tip, const QString &iconFile, QWidget *parent = nullptr);
    ~TipTitle() override;

    QWidget *icon() const;
    QString tip() const { return m_tip; }
    // New texts for the title and its tip (a language switch); a tip that shows follows at once.
    void setTexts(const QString &title, const QString &tip);
    // The tip's box while it shows; null otherwise.
    QWidget *shownTip() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTip();
    void hideTip();

    QString m_tip;
    QLabel *m_title;
    QLabel *m_icon;
    QPointer<QLabel> m_bubble;
};
