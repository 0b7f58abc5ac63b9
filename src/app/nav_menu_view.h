#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class QLabel;

// The main window's narrow navigation column: the generation page and the settings page at the
// top, the version at the bottom. The entry of the page shown has a highlighted background.
class NavMenuView : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthUnits = 56;
    static constexpr QRgb highlight = 0xFF5A5A5A;

    NavMenuView(std::shared_ptr<I18N> texts, std::function<void(int)> onChange, QWidget *parent = nullptr);

    void setPageIdx(int pageIdx);
    // The entry of `index`, for tests and the start-up trace.
    QWidget *entry(int index) const;

private:
    std::vector<QWidget *> m_entries;
    QLabel *m_version;
};
