#pragma once

#include <nlohmann/json.hpp>

#include <QImage>
#include <QRect>
#include <QSize>

// The open Photoshop document the simulator pretends to have: a picture of a given size with a
// rectangular selection.
class SimDocument {
public:
    SimDocument(QSize size, QRect selection);

    QSize size() const { return m_picture.size(); }
    QRect selection() const { return m_selection; }

    // The selection grown by `padding`, kept inside the document.
    QRect exportArea(double padding) const;
    // config.json as the script library writes it, for the filled parameters `params`.
    nlohmann::ordered_json config(const nlohmann::ordered_json &params) const;
    // The visible picture of `area`.
    QImage picture(QRect area) const;
    // The selection inside `area`: white selected, black not.
    QImage mask(QRect area) const;

private:
    QImage m_picture;
    QRect m_selection;
};
