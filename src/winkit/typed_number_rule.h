#pragma once

#include <QString>

#include <optional>

// How a bounded number field takes what the user typed: blanks around the text go, an empty text
// counts as the field's own empty value, and a number outside the bounds is held to the nearer
// bound with the range message ("请输入1~150范围的数"). Each window shows that message its own way
// and stores the number as its field wants it.
class TypedNumberRule {
public:
    struct Reading {
        double value = 0;
        // The range message when the number was held to a bound; empty when it was within them.
        QString toast;
    };

    // `step` 1 writes the bounds of the message as whole numbers, any other step as decimals
    // ("0.1~2.0"). Without `emptyValue` an empty text changes nothing.
    TypedNumberRule(double min, double max, double step, std::optional<double> emptyValue);

    // Nothing for a text that is no number ("1.2.3", a lone point), nor for an empty one when the
    // field gives empty text no value.
    std::optional<Reading> read(const QString &text) const;

    // "请输入" min "~" max "范围的数".
    QString rangeText() const;

private:
    double m_min;
    double m_max;
    double m_step;
    std::optional<double> m_emptyValue;
};
