#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class ConsoleLogModel;
class ConsoleStorage;
class QLabel;
class QListView;
class QStackedLayout;
class QStyledItemDelegate;
class TimerHandle;

// The in-app log console of a window: the store's entries newest at the bottom, each as its time,
// level marker and message in the level's colour, with a bar to close the sheet, change the text
// size (14 to begin with, in steps of 2 from 4 to 30), jump to the newest or oldest entries and
// clear the store. A long press on an entry copies its bare message. The entries are the logger's
// texts, already redacted when they were logged.
class ConsoleScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double initialTextSize = 14;
    static constexpr double minTextSize = 4;
    static constexpr double maxTextSize = 30;
    static constexpr double textSizeStep = 2;
    static constexpr int longPressMs = 500;
    static constexpr int copiedNoticeMs = 4000;
    static constexpr int scrollMs = 300;

    explicit ConsoleScreen(ConsoleStorage &storage, QWidget *parent = nullptr);
    ~ConsoleScreen() override;

    double textSize() const { return m_textSize; }
    void decreaseTextSize();
    void increaseTextSize();
    // Both glide over 300 ms; neither moves an empty console.
    void scrollToNewest();
    void scrollToOldest();
    // What a long press on the entry of `row` (oldest first) does.
    void copyEntry(int row);

    // The texts the console shows, newest first; empty while it shows its empty notice.
    QStringList shownEntries() const;
    bool showsEmptyNotice() const;
    // The snack bar's text while it shows.
    QString notice() const;
    QListView *list() const { return m_list; }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeBar();
    void applyTextSize();
    void showBody();
    void glideTo(int value);
    void placeNotice();

    ConsoleStorage &m_storage;
    double m_textSize = initialTextSize;
    ConsoleLogModel *m_model;
    QListView *m_list;
    QStyledItemDelegate *m_delegate = nullptr;
    QLabel *m_empty;
    QStackedLayout *m_body;
    QLabel *m_notice;
    std::unique_ptr<TimerHandle> m_noticeTimer;
    std::unique_ptr<TimerHandle> m_pressTimer;
    QPoint m_pressPos;
    bool m_followNewest = true;
};

namespace Console {
// Opens the console of this window's store as a sheet from the bottom of `context`'s window, as
// tall as the window less 40; answers the screen, or null without a window.
ConsoleScreen *showConsoleLog(QWidget *context);
} // namespace Console
