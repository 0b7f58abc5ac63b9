#include "sim_document.h"

#include <QPainter>

using Json = nlohmann::ordered_json;

SimDocument::SimDocument(QSize size, QRect selection)
    : m_picture(size, QImage::Format_RGB32)
    , m_selection(selection.intersected(QRect(QPoint(0, 0), size)))
{
    // A picture whose every crop is distinguishable: a gradient with a grid on top.
    QPainter painter(&m_picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(240, 180, 40));
    painter.fillRect(m_picture.rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 90));
    for (int x = 0; x < size.width(); x += 32)
        painter.drawLine(x, 0, x, size.height());
    for (int y = 0; y < size.height(); y += 32)
        painter.drawLine(0, y, size.width(), y);
}

QRect SimDocument::exportArea(double padding) const
{
    const int grow = qMax(0, qRound(padding));
    return m_selection.adjusted(-grow, -grow, grow, grow).intersected(m_picture.rect());
}

Json SimDocument::config(const Json &params) const
{
    const double padding = params.value("padding", 0.0);
    const QRect area = exportArea(padding);
    const double left = m_selection.left();
    const double top = m_selection.top();
    const double right = m_selection.left() + m_selection.width();
    const double bottom = m_selection.top() + m_selection.height();
    const double width = area.width();
    const double height = area.height();
    const bool follow = params.value("is_follow_size", 1) == 1;
    Json sizeAi = follow ? Json::array({width, height}) : params.value("input_size", Json::array());
    return Json{
        {"type", "selection"},
        {"sizeType", follow ? "follow" : "input"},
        {"padding", padding},
        {"zoom", 1.0},
        {"canvas_zoom", 1.0},
        {"canvas_horizontal", 0.0},
        {"canvas_vertical", 0.0},
        {"bounds", {left, top, right, bottom}},
        {"doc_size", {double(m_picture.width()), double(m_picture.height())}},
        {"size", {width, height}},
        {"size_ai", sizeAi},
        {"size_expend", Json::array()},
        {"size_expend_ori", Json::array()},
        {"pos_ui", {double(area.left()), double(area.top())}},
        {"pos_ui_size", {width, height}},
        {"pos_center", {(left + right) / 2, (top + bottom) / 2}},
        {"pos_lt", {left, top}},
        {"pos_rb", {right, bottom}},
        {"extra_data",
         {{"pid", params.value("pid", "")}, {"operation", params.value("type", "")},
          {"amplify", params.value("amplify", 1)}}},
    };
}

QImage SimDocument::picture(QRect area) const
{
    return m_picture.copy(area);
}

QImage SimDocument::mask(QRect area) const
{
    QImage mask(area.size(), QImage::Format_Grayscale8);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.fillRect(m_selection.translated(-area.topLeft()), Qt::white);
    return mask;
}
