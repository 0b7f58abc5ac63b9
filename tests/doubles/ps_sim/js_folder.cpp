/*
 * Answers a script's questions about one folder path by asking the disk on each call; only the
 * path and the last error text are kept. Creating and removing report failure by returning false.
 */
#include "js_folder.h"

#include "script_bridge.h"

#include <QDir>
#include <QFileInfo>

JsFolder::JsFolder(ScriptBridge &bridge, const QString &path)
    : JsObject(bridge, QStringLiteral("Folder"))
    , m_path(path)
{
}

bool JsFolder::exists() const
{
    return QFileInfo(m_path).isDir();
}

QString JsFolder::name() const
{
    return QFileInfo(m_path).fileName();
}

QJSValue JsFolder::parent()
{
    // The path of a root is the root itself, so an unchanged path means there is no parent and
    // gives null.
    const QString up = QFileInfo(m_path).path();
    if (up == m_path)
        return QJSValue(QJSValue::NullValue);
    return bridge().wrap(new JsFolder(bridge(), up));
}

bool JsFolder::create()
{
    if (exists())
        return true;
    if (!QFileInfo(QFileInfo(m_path).path()).isDir()) {
        m_error = QStringLiteral("File or folder does not exist");
        return false;
    }
    // mkdir makes a single level, hence the check of the parent before it.
    if (!QDir().mkdir(m_path)) {
        m_error = QStringLiteral("Permission denied");
        return false;
    }
    return true;
}

bool JsFolder::remove()
{
    return QDir().rmdir(m_path);
}

#include "moc_js_folder.cpp"
