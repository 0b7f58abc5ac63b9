/*
 * Turns the command line into the main window, a tool window or an error, checking the first word,
 * the count, the id and the argument text in that order. The first check that fails decides the
 * message.
 */
#include "app/entry_arguments.h"

#include "core/json_reader.h"
#include "fleet/fleet_names.h"

namespace {

EntryArguments invalid(const QString &error)
{
    EntryArguments entry;
    entry.mode = EntryArguments::Mode::Invalid;
    entry.error = error;
    return entry;
}

} // namespace

EntryArguments EntryArguments::parse(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first() != QLatin1String(FleetNames::multiWindowArgument))
        return EntryArguments();
    if (arguments.size() != 3)
        return invalid(QStringLiteral("a tool window is started as: multi_window <window id> <argument text>"));

    bool isNumber = false;
    const int id = arguments[1].toInt(&isNumber);
    const EnumWindow &kind = EnumWindow::getEnumById(id);
    // toInt gives 0 for a text such as "abc", so the lookup alone cannot tell it from a typed 0;
    // isNumber does.
    if (!isNumber || kind == EnumWindow::Null)
        return invalid(QStringLiteral("\"%1\" is not the id of a tool window").arg(arguments[1]));

    EntryArguments entry;
    entry.mode = Mode::ToolWindow;
    entry.kind = kind;
    entry.route.arguments = nullptr;
    const QString text = arguments[2];
    // An empty text is valid: the window opens with no route name and null arguments.
    if (text.isEmpty())
        return entry;
    const Json decoded = JsonReader::readText(text.toUtf8()).value;
    if (decoded.is_discarded() || !decoded.is_object())
        return invalid(QStringLiteral("the argument text of window %1 is not a JSON object").arg(id));
    auto name = decoded.find("windowName");
    if (name != decoded.end() && !name->is_null()) {
        if (!name->is_string())
            return invalid(QStringLiteral("the windowName of window %1 is not a text").arg(id));
        entry.route.name = QString::fromStdString(name->get<std::string>());
    }
    auto args = decoded.find("args");
    // Taken as it stands, whatever its JSON type: {"args":[1,2]} passes the array on.
    if (args != decoded.end())
        entry.route.arguments = *args;
    return entry;
}
