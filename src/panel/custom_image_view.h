#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

// One rectangular section of a picture file, scaled to fit the box without distortion and
// centred in it. Only the section is kept, decoded off the UI thread and no larger than the view
// needs; until then, or when it cannot be decoded, the box is empty (the load is tried again at
// the next setSection).
class CustomImageView : public QWidget {
    Q_OBJECT
public:
    // Hears the size the section was painted at, on every paint.
    using SizeListener = std::function<void(double width, double height)>;
    // The section, in the pixels of a picture of the given size: asked once the file's size is
    // known, off the UI thread.
    using SectionRule = std::function<QRectF(QSizeF picture)>;

    // `maxSide`: the longest side the section is kept at (0: its own size in the picture).
    CustomImageView(QRectF section, QString path, SizeListener onPainted = {}, int maxSide = 0,
                    QWidget *parent = nullptr);
    CustomImageView(SectionRule rule, QString path, SizeListener onPainted = {}, int maxSide = 0,
                    QWidget *parent = nullptr);

    void setSection(QRectF section);
    bool hasPicture() const { return !m_cut.isNull(); }
    // The size the section is held at.
    QSize decodedSize() const { return m_cut.size(); }
    // The section shown, in the picture's pixels (clamped to it); empty until it is decoded.
    QRectF shownSection() const;
    QString path() const { return m_path; }

    // The section cut to the picture: right and bottom at most the picture's width and height.
    static QRectF clampedSection(const QRectF &section, const QSizeF &picture);
    // Where the clamped section lands in a box of `box`; empty for a section without area, which
    // is then not drawn.
    static QRectF destination(const QRectF &clamped, const QSizeF &box);

    // The decoded part of a picture file: `picture` shows the whole pixels `area` of a picture of
    // `full` size, scaled to `picture`'s size; `section` is what the rule answered for `full`.
    struct Cut {
        QImage picture;
        QRect area;
        QSize full;
        QRectF section;
    };
    // Decodes the whole pixels around the section `rule` gives for the file at `path`, scaled
    // down to `maxSide` (0: not scaled). A null picture when the file cannot be decoded or the
    // section has no area.
    static Cut decodeSection(const QString &path, const SectionRule &rule, int maxSide);

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    SectionRule m_rule;
    // Counts the rules given, so a decode finished for an older one is known.
    int m_ruleVersion = 0;
    QString m_path;
    SizeListener m_onPainted;
    int m_maxSide;
    // The rule the held cut was made for, and the section it answered.
    int m_cutVersion = -1;
    QRectF m_cutSection;
    QImage m_cut;
    QRect m_area;
    QSize m_full;
    bool m_loading = false;
};
