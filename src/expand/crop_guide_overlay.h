#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class EditData;

// The first-use guide over the crop and expand window: dark bands around a clear hole (the
// picture at step 0, the frame at step 2) and, in the band below the hole, the step's text and its
// button. Only the bands take the pointer: the editor in the hole stays usable.
class CropGuideOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb bandColour = 0xB4000000;

    explicit CropGuideOverlay(std::function<void()> onButton, QWidget *parent = nullptr);

    // Whether a guide step shows anything: 0 and 2 do, the steps between and after do not.
    static bool showsStep(int step);

    // The bands of `step` for the editor's model, the editor lying at `editorOffset` in this
    // overlay: together with the hole they cover `covered` (a part of this overlay) to its edges.
    // The texts of the step.
    void showStep(int step, const EditData &data, QPoint editorOffset, QRect covered, const QString &text,
                  const QString &button);

    QList<QRect> bands() const { return m_bands; }
    QRect hole() const { return m_hole; }
    QRect buttonRect() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onButton;
    QList<QRect> m_bands;
    QRect m_hole;
    QRect m_text;
    QRect m_button;
    QString m_textShown;
    QString m_buttonShown;
};
