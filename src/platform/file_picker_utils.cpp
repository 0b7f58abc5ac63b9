#include "platform/file_picker_utils.h"

#include <QDir>
#include <QFileInfo>

QString FilePickerUtils::selectionTip(System system, const Texts &texts)
{
    switch (system) {
    case System::windows:
        return QStringLiteral("请选择 Photoshop.exe 应用程序");
    case System::macos:
        return QStringLiteral("请选择 Photoshop 应用程序");
    case System::other:
        break;
    }
    return texts ? texts(LangKey::select_ps_linux) : QString();
}

FilePickerUtils::System FilePickerUtils::currentSystem()
{
    return currentOsFamily();
}

FilePickerUtils::Check FilePickerUtils::checkPSExecutable(const QString &path, const IsConfigured &isConfigured,
                                                          bool inMultiWindow, System system, const Texts &texts)
{
    Q_UNUSED(inMultiWindow);
    // Blanks around a typed or pasted path are never part of it.
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return {false, selectionTip(system, texts)};

    // A bundle chosen as a folder may come with a trailing separator, which would hide its name.
    const QFileInfo info(QDir::cleanPath(trimmed));
    if (!info.exists())
        return {false, QStringLiteral("您选择的文件路径不存在")};
    // Something that is there but of the wrong kind (a folder for a program, a file for a
    // bundle) is refused as any other wrong choice: it exists, so "does not exist" would mislead.
    const bool rightKind = system == System::macos ? info.isDir() : info.isFile();
    if (!rightKind)
        return {false, selectionTip(system, texts)};

    const QString name = info.fileName();
    const bool namesPhotoshop = name.contains(QLatin1String("photoshop"), Qt::CaseInsensitive);
    // Elsewhere no Photoshop exists: only a program that says it stands in for one is taken, never
    // just any program the picker reaches.
    const bool nameFits = system == System::windows ? namesPhotoshop && name.endsWith(QLatin1String(".exe"))
                          : system == System::macos ? namesPhotoshop && name.endsWith(QLatin1String(".app"))
                                                    : (namesPhotoshop || name == QLatin1String(simulatorName))
                                                          && info.isExecutable();
    if (!nameFits)
        return {false, selectionTip(system, texts)};

    if (isConfigured && isConfigured(trimmed))
        return {false, QStringLiteral("该版本 Photoshop 已添加过了")};
    return {true, {}};
}
