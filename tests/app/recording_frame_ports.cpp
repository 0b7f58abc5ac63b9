/*
 * Stands in for the frame's surroundings by writing most calls as short text entries into one
 * list, in the order they come. Questions are answered from fields the test sets beforehand.
 */
#include "recording_frame_ports.h"

#include <algorithm>

QCoro::Task<bool> RecordingFramePorts::hasCurrentEngine()
{
    did.push_back("engine?");
    co_return hasEngine;
}

void RecordingFramePorts::checkDefaultPhotoshop()
{
    did.push_back("photoshop");
}

QCoro::Task<BaseResponse<NewVersionEntity>> RecordingFramePorts::checkVersion(bool isUser)
{
    did.push_back(isUser ? "version:user" : "version:auto");
    // Returns a copy, so the reply set by the test is still there for the next check.
    BaseResponse<NewVersionEntity> reply = versionReply;
    co_return reply;
}

void RecordingFramePorts::showUpgrade(NewVersionEntity entity)
{
    did.push_back("upgrade");
    // Only the latest entity is kept; the list shows how often an upgrade was offered.
    upgradeShown = entity;
}

void RecordingFramePorts::toast(const QString &text)
{
    did.push_back("toast:" + text.toStdString());
}

void RecordingFramePorts::centreToast(const QString &text)
{
    did.push_back("centreToast:" + text.toStdString());
}

QCoro::Task<QList<int>> RecordingFramePorts::subWindowIds()
{
    // A copy: co_return moves from what it is given.
    QList<int> open = openWindows;
    co_return open;
}

void RecordingFramePorts::callWindow(int windowId, const QString &method, Json arguments)
{
    // Window 3, method m and arguments {"a":1} give call:3:m:{"a":1}.
    did.push_back("call:" + std::to_string(windowId) + ":" + method.toStdString() + ":" + arguments.dump());
}

void RecordingFramePorts::setAlwaysOnTop(bool on)
{
    did.push_back(on ? "onTop:on" : "onTop:off");
}

void RecordingFramePorts::openAddEngineDialog()
{
    did.push_back("addEngine");
}

QCoro::Task<> RecordingFramePorts::registerHotkeys(bool force)
{
    did.push_back(force ? "hotkeys:force" : "hotkeys");
    co_return;
}

QCoro::Task<> RecordingFramePorts::unregisterHotkeys()
{
    did.push_back("hotkeys:off");
    co_return;
}

bool RecordingFramePorts::didAny(const std::string &what) const
{
    return count(what) > 0;
}

long RecordingFramePorts::count(const std::string &what) const
{
    // Compares whole entries, so "toast" does not match "toast:hi".
    return long(std::count(did.begin(), did.end(), what));
}
