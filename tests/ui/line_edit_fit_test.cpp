// The width a one-line input needs to show a text whole, checked on the input's pixels.
#include "support/whole_texts.h"
#include "ui/controls/line_edit_fit.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Look {
    const char *name;
    const char *styleSheet;
    bool frame;
    Qt::Alignment alignment;
    QMargins textMargins;
};

const Look looks[] = {
    {"bare and centred, as the settings' number boxes",
     "QLineEdit { background: transparent; color: white; border: none; padding: 0; }", false, Qt::AlignCenter, {}},
    {"bordered and padded, as the fusion fields",
     "QLineEdit { background: #303030; color: white; border: 1px solid #4A4A4A; border-radius: 4px; padding: 0 6px; }",
     true, Qt::AlignLeft | Qt::AlignVCenter, {}},
    {"the style's own frame, with text margins", "", true, Qt::AlignRight | Qt::AlignVCenter, {3, 0, 5, 0}},
};

} // namespace

// At the width it answers, an input shows each text whole, its hint too, in every look and size of
// font; a digit narrower, the widest text is cut (so the check sees a cut where there is one).
TEST(LineEditFitTest, anInputAtTheAnsweredWidthShowsEachTextWhole_aDigitNarrowerItCutsTheWidest)
{
    const QStringList texts{QStringLiteral("1"), QStringLiteral("107"), QStringLiteral("150"), QStringLiteral("0.35")};
    for (const Look &look : looks) {
        for (const int pixels : {12, 15, 18, 23}) {
            SCOPED_TRACE(testing::Message() << look.name << " at " << pixels << " px");
            QWidget window;
            auto *edit = new QLineEdit(&window);
            edit->setStyleSheet(QString::fromLatin1(look.styleSheet));
            QFont font = edit->font();
            font.setPixelSize(pixels);
            edit->setFont(font);
            edit->setFrame(look.frame);
            edit->setAlignment(look.alignment);
            edit->setTextMargins(look.textMargins);
            edit->setPlaceholderText(QStringLiteral("30"));
            const int width = LineEditFit::widthToShow(*edit, texts);
            edit->setFixedSize(width, pixels * 2);
            window.resize(width + 20, pixels * 3);
            window.show();
            EXPECT_EQ(WholeTexts::cut(*edit, texts), "");

            edit->setFixedWidth(width - QFontMetrics(font).horizontalAdvance(QLatin1Char('0')));
            EXPECT_NE(WholeTexts::cut(*edit, {QStringLiteral("0.35")}), "") << "a cut the check does not see";
        }
    }
}

TEST(LineEditFitTest, aRangeGivesEveryValueByItsStep_endingOnItsMaximum)
{
    const auto whole = [](double value) { return QString::number(value); };
    EXPECT_EQ(LineEditFit::rangeTexts(1, 5, 1, whole), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(LineEditFit::rangeTexts(0.1, 0.5, 0.1, whole), QStringList({"0.1", "0.2", "0.3", "0.4", "0.5"}));
    EXPECT_EQ(LineEditFit::rangeTexts(1, 150, 1, whole).size(), 150);
    EXPECT_EQ(LineEditFit::rangeTexts(1, 150, 1, whole).last(), QStringLiteral("150"));
    // Each value as the field holds it, not as a sum of binary fractions (0.29000000000000004).
    const auto shortest = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
    const QStringList hundredths = LineEditFit::rangeTexts(0.01, 1.0, 0.01, shortest);
    EXPECT_EQ(hundredths.size(), 100);
    for (const QString &value : hundredths)
        EXPECT_LE(value.size(), 4) << value.toStdString();
    EXPECT_EQ(hundredths.at(28), QStringLiteral("0.29"));
    EXPECT_EQ(hundredths.last(), QStringLiteral("1"));
    EXPECT_TRUE(LineEditFit::rangeTexts(5, 1, 1, whole).isEmpty());
    EXPECT_TRUE(LineEditFit::rangeTexts(1, 5, 0, whole).isEmpty());
}
