#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class PagerEllipsis;
class PagerTile;
class PromptHistoryState;
class QHBoxLayout;
class QLabel;

// The pager under the history rows: the entry count, the arrows, a window of page numbers around
// the current page with the first and the last page, and an ellipsis for the pages left out. It
// reports (page count, page) whenever either changed since its last report; it loads nothing.
class TablePagerIndicator : public QWidget {
    Q_OBJECT
public:
    using PageChanged = std::function<void(int totalPages, int page)>;

    explicit TablePagerIndicator(PageChanged onPageChanged, QWidget *parent = nullptr);
    ~TablePagerIndicator() override;

    // Follows the history's page; `total` entries of the list being shown.
    void render(int total, const PromptHistoryState &state);

    QLabel *countLabel() const { return m_label; }
    // Leaves the count out (or brings it back) when the line is short of room.
    void setCountShown(bool shown);
    const QList<PagerTile *> &tiles() const { return m_tiles; }
    PagerEllipsis *ellipsisBefore() const { return m_before; }
    PagerEllipsis *ellipsisAfter() const { return m_after; }
    int currentPage() const { return m_currentPage; }

private:
    void rebuild();
    void executeCallback();

    PageChanged m_onPageChanged;
    int m_total = 0;
    int m_totalPages = 0;
    int m_currentPage = 0;
    std::optional<int> m_lastTotalPages;
    std::optional<int> m_lastPage;
    bool m_bound = false;
    QHBoxLayout *m_row;
    QLabel *m_label;
    QList<PagerTile *> m_tiles;
    PagerEllipsis *m_before;
    PagerEllipsis *m_after;
};
