#pragma once

#include "core/window_links.h"
#include "hotkey/hotkey_list_entity.h"
#include "hotkey/hotkey_setting_manager.h"
#include "hotkeywin/hotkey_setting_bloc.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The hot key settings window's logic over a set in the test's data folder, with everything it
// does to the rest of the program written into one list of steps, in order ("toast:保存成功",
// "log:use_hotkey:success", "tell:hotkey_update", "close", "unregister", "register:force", ...).
class HotkeyWindowTest : public ::testing::Test {
protected:
    static constexpr int windowId = 70;
    // Rows of the built-in set.
    static constexpr int closeRow = 1, promptRow = 2, text2picRow = 3, similarRow = 4, generateRow = 11;

    void SetUp() override;
    void TearDown() override;

    // Writes the set (the built-in one by default) as the user's file.
    void writeSet(const HotkeyListEntity &set);
    void writeBytes(const QByteArray &bytes);
    QByteArray fileBytes() const;
    HotkeyListEntity storedSet() const;

    // Makes the logic object and lets it take the file.
    void start();
    template<typename E>
    void send(E event)
    {
        bloc->add(std::move(event));
        settle();
    }
    void settle();
    const HotkeySettingState &state() const { return bloc->state(); }
    QStringList takeSteps() { return std::exchange(steps, {}); }
    // Answers the open confirmation with its confirm button.
    void confirm();

    HotkeySettingBloc::Collaborators collaborators();

    QString path;
    std::unique_ptr<HotkeySettingManager> store;
    std::unique_ptr<HotkeySettingBloc> bloc;
    HotkeyListEntity saved;
    QStringList steps;
    // What the main window answers to a close request.
    QString closeAnswer = QString::number(windowId);
    // Which system-wide combinations another program holds; none asks nothing.
    std::function<QCoro::Task<QList<bool>>(QList<HotKey>)> takenElsewhere;
    std::function<void()> pendingConfirm;

private:
    class Window;
    class MainWindow;
};
