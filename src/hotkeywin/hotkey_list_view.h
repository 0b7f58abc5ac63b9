#pragma once

#include "hotkey/hotkey_item_entity.h"
#include "ui/lists/header_and_footer_staggered_list_view.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class HotKeyRecorder;
class HotkeyRowView;
class HotkeySettingBloc;

// The hot key settings window's rows: a one-column list over the logic object's copy of the set.
// The rows follow every state in place; the recorder of the edited row lives as long as that
// row's editing, through reloads of the list.
class HotkeyListView : public HeaderAndFooterStaggeredListView<QList<HotkeyItemEntity>, HotkeyItemEntity> {
public:
    // `toast`: shows a refused press of the recorder.
    HotkeyListView(HotkeySettingBloc &bloc, std::shared_ptr<I18N> texts, std::function<void(const QString &)> toast,
                   QWidget *parent = nullptr);
    ~HotkeyListView() override;

    // The rows as now shown, in list order.
    QList<HotkeyRowView *> rows() const;
    const std::shared_ptr<HotKeyRecorder> &recorder() const { return m_recorder; }

protected:
    QCoro::Task<QList<HotkeyItemEntity>> getItemData(int page) override;
    QList<HotkeyItemEntity> dataSource(const QList<HotkeyItemEntity> &data) override { return data; }
    QWidget *headerView(int) override;
    QWidget *childItemBuilder(int index) override;
    int crossAxisCount() const override { return 1; }
    void rebuild() override;

private:
    void render();
    void followEditing();

    HotkeySettingBloc &m_bloc;
    std::function<void(const QString &)> m_toast;
    QList<QPointer<HotkeyRowView>> m_rows;
    std::shared_ptr<HotKeyRecorder> m_recorder;
    // The edited row the recorder belongs to: its index and its record's id.
    int m_recorderIndex = -1;
    QString m_recorderId;
};
