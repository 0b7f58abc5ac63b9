#pragma once

#include "core/lang.h"
#include "fusion/more_style_events.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class MoreStyleBloc;
class QLabel;
class QLineEdit;
class AdvanceSlider;
class TipTitle;
class WebLinkOpener;

// The art fusion window's advanced dialog: the ControlNet model of the fusion (three cards), the
// style strength and, for Canny, the detail strength, each as a slider, a number field and up and
// down icons. It changes nothing itself: every input goes to the style browser's logic, which
// keeps the values for the next request and in the engine's configuration; the close icon writes
// that configuration. It follows the logic's states in place.
class AdvanceDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 726;
    static constexpr double designHeight = 505;
    static constexpr double styleMin = 0.1;
    static constexpr double styleMax = 2;
    static constexpr int styleDivisions = 100;
    static constexpr double detailMin = 1;
    static constexpr double detailMax = 255;
    static constexpr int detailDivisions = 255;

    struct Collaborators {
        std::shared_ptr<I18N> texts;
        // Closes the dialog (its overlay).
        std::function<void()> close;
        // Opens `help`, the help document's art fusion section.
        std::shared_ptr<const WebLinkOpener> web;
        QUrl help;
    };

    AdvanceDialog(MoreStyleBloc &bloc, Collaborators collaborators, QWidget *parent = nullptr);
    ~AdvanceDialog() override;

    // The style strength a slider position stands for, rounded to one decimal place.
    static double styleAtPosition(int position);
    // The slider position that shows a style strength.
    static int positionOfStyle(double value);

    // For the tests.
    QLineEdit *styleField() const { return m_styleField; }
    QLineEdit *detailField() const { return m_detailField; }
    AdvanceSlider *styleSlider() const { return m_styleSlider; }
    AdvanceSlider *detailSlider() const { return m_detailSlider; }
    QWidget *detailRow() const { return m_detailRow; }
    QList<QWidget *> modelCards() const { return m_cards; }
    QWidget *closeIcon() const { return m_close; }
    QWidget *upIcon(bool detail) const { return detail ? m_detailUp : m_styleUp; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class ModelCard;

    void render();
    // Draws every text again in the current language, after a language change.
    void retranslate();
    // Sends what the user typed into a field as finished (it is held to its range then).
    void finishTyping(bool detail);
    // A field's text as its event, with the field's bounds and step.
    static StyleInputChangedEvent typedEvent(bool detail, const QString &text, bool finished);
    void closeAndSave();
    QWidget *strengthRow(bool detail);

    MoreStyleBloc &m_bloc;
    Collaborators m_c;
    // The language the texts on the dialog are in.
    Lang m_lang;
    QLabel *m_title = nullptr;
    TipTitle *m_modelTitle = nullptr;
    TipTitle *m_styleTitle = nullptr;
    TipTitle *m_detailTitle = nullptr;
    QLabel *m_introduction = nullptr;
    QList<QWidget *> m_cards;
    QWidget *m_close = nullptr;
    QWidget *m_detailRow = nullptr;
    AdvanceSlider *m_styleSlider = nullptr;
    AdvanceSlider *m_detailSlider = nullptr;
    QLineEdit *m_styleField = nullptr;
    QLineEdit *m_detailField = nullptr;
    QWidget *m_styleUp = nullptr;
    QWidget *m_detailUp = nullptr;
    // The user has typed into the field since it last showed the stored number.
    bool m_styleEditing = false;
    bool m_detailEditing = false;
};
