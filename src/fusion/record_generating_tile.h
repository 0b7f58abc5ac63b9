// RecordGeneratingTile: the running generation's tile at the head of the art fusion record strip.
#pragma once

#include "fusion/hover_tap_box.h"

#include <QString>

// The tile of the running generation at the head of the record strip; a tap (the box's `tapped`)
// returns the window to it.
class RecordGeneratingTile : public HoverTapBox {
public:
    RecordGeneratingTile(QString text, int sidePx, QWidget *parent);

    void setChosen(bool chosen);
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_chosen = false;
};
