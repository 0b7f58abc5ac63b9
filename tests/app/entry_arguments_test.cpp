/*
 * Checks how a command line decides what the program starts as: the main window, a tool window
 * with its kind and route, or an error with a message. The first argument alone makes the choice;
 * once it is "multi_window", a mistake in the rest gives Invalid and does not fall back to the
 * main window.
 */
#include "app/entry_arguments.h"

#include <gtest/gtest.h>

TEST(EntryArguments, mainWindow_withoutArguments_orAnyOtherFirstArgument)
{
    // "multi_windows" differs from the keyword by one letter, so this row fails if the keyword is
    // matched as a prefix.
    for (const QStringList &args : {QStringList{}, QStringList{"x"}, QStringList{"-platform", "offscreen"},
                                    QStringList{"multi_windows", "60", ""}}) {
        EXPECT_EQ(EntryArguments::parse(args).mode, EntryArguments::Mode::MainWindow) << args.join(' ').toStdString();
    }
}

TEST(EntryArguments, toolWindow_getsItsKindAndRoute)
{
    struct Case {
        QString text;
        QString routeName;
        const char *arguments;
    };
    // Both parts of the text are optional: an empty text and "{}" alike give an empty name and
    // null arguments. The arguments may also be an array, as in [1,2], though the text around them
    // must be an object.
    const std::vector<Case> cases{
        {QString(), QString(), "null"},
        {R"({"windowName":"CROP_IMG","args":{"img":"/tmp/a.png","psConfig":{"w":1.0}}})", "CROP_IMG",
         R"({"img":"/tmp/a.png","psConfig":{"w":1.0}})"},
        {R"({"windowName":"CROP_IMG","args":null})", "CROP_IMG", "null"},
        {R"({"args":[1,2]})", QString(), "[1,2]"},
        {"{}", QString(), "null"},
    };
    for (const Case &c : cases) {
        const EntryArguments entry = EntryArguments::parse({"multi_window", "60", c.text});
        ASSERT_EQ(entry.mode, EntryArguments::Mode::ToolWindow) << c.text.toStdString();
        EXPECT_EQ(entry.kind, EnumWindow::CROP_IMG);
        EXPECT_EQ(entry.windowId(), 60);
        EXPECT_EQ(entry.route.name, c.routeName);
        EXPECT_EQ(entry.route.arguments.dump(), c.arguments) << c.text.toStdString();
    }
}

TEST(EntryArguments, malformedToolWindowCommandLines_areErrorsWithAMessage)
{
    struct Case {
        QStringList args;
        const char *message;
    };
    // The rows follow the command line from left to right: the number of arguments, the window id,
    // then the text. 55 and 0 are numbers but no tool window's id, and they get the same message
    // as "sixty".
    const std::vector<Case> cases{
        {{"multi_window"}, "multi_window <window id> <argument text>"},
        {{"multi_window", "60"}, "multi_window <window id> <argument text>"},
        {{"multi_window", "60", "{}", "extra"}, "multi_window <window id> <argument text>"},
        {{"multi_window", "55", ""}, "\"55\" is not the id of a tool window"},
        {{"multi_window", "0", ""}, "\"0\" is not the id of a tool window"},
        {{"multi_window", "sixty", ""}, "\"sixty\" is not the id of a tool window"},
        {{"multi_window", "60", "{not json"}, "is not a JSON object"},
        {{"multi_window", "60", "[1]"}, "is not a JSON object"},
        {{"multi_window", "60", R"({"windowName":7})"}, "windowName of window 60 is not a text"},
    };
    for (const Case &c : cases) {
        const EntryArguments entry = EntryArguments::parse(c.args);
        EXPECT_EQ(entry.mode, EntryArguments::Mode::Invalid) << c.args.join(' ').toStdString();
        // Looks for a part of the message, so the wording around it may change.
        EXPECT_TRUE(entry.error.contains(QString::fromUtf8(c.message))) << entry.error.toStdString();
    }
}
