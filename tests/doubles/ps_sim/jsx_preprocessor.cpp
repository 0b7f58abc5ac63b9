/*
 * Turns a script with include directives into one flat text, with a table that maps its lines back
 * to their files. process() seeds a Context that processText() fills line by line, calling itself
 * for each file found, so nested files share one line counter, one search path and one result. An
 * included file's #includepath therefore still applies after control returns to the file that
 * included it.
 */
#include "jsx_preprocessor.h"

#include "script_path.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The script itself is depth 0. A file at depth 16 gets its includes treated as missing, so a file
// that includes itself ends in a stop call instead of endless recursion.
constexpr int maxDepth = 16;

struct Context {
    QStringList includePath;
    QStringList jsIncludePath;
    QString stopCall;
    JsxPreprocessor::Result result;
    int line = 0;
};

// The first existing file wins, so the order of the folders is the order of precedence. Empty when
// none has it.
QString findInclude(const QString &name, const QString &fromFolder, const Context &context)
{
    if (name.startsWith(QLatin1Char('/'))) {
        const QString path = ScriptPath::resolve(name);
        return QFileInfo(path).isFile() ? path : QString();
    }
    QStringList folders{fromFolder};
    folders << context.includePath << context.jsIncludePath;
    for (const QString &folder : folders) {
        const QString path = ScriptPath::resolve(folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void append(Context &context, const QString &line)
{
    context.result.text += line;
    context.result.text += QLatin1Char('\n');
    ++context.line;
}

// context.line counts the lines written so far, so context.line + 1 is the number the next one
// will get. Each directive except a pasted include leaves exactly one line, which keeps the line
// numbers in step.
void processText(Context &context, const QString &text, const QString &file, int depth)
{
    static const QRegularExpression directive(
        QStringLiteral("^\\s*(?:#|//@)(include|includepath|target|targetengine|script|strict|engine)\\b\\s*(.*)$"));
    static const QRegularExpression quoted(QStringLiteral("^[\"']([^\"']*)[\"']\\s*;?\\s*$"));
    const QString folder = file.isEmpty() ? QString() : QFileInfo(file).path();
    const QStringList lines = text.split(QLatin1Char('\n'));
    context.result.sources.push_back({context.line + 1, file, 1});
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto match = directive.match(line);
        if (!match.hasMatch()) {
            append(context, line);
            continue;
        }
        const QString name = match.captured(1);
        const auto argument = quoted.match(match.captured(2).trimmed());
        const QString value = argument.hasMatch() ? argument.captured(1) : match.captured(2).trimmed();
        if (name == QLatin1String("includepath")) {
            for (const QString &entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                context.includePath << entry.trimmed();
            append(context, QString());
        } else if (name == QLatin1String("include")) {
            const QString path = depth < maxDepth ? findInclude(value, folder, context) : QString();
            QFile included(path);
            if (path.isEmpty() || !included.open(QIODevice::ReadOnly)) {
                context.result.missing.push_back({value, context.line + 1});
                // The entry was pushed just above, so size() - 1 is its own index in `missing`: 0
                // for the first.
                append(context, context.stopCall.arg(context.result.missing.size() - 1));
                continue;
            }
            context.result.included << path;
            processText(context, QString::fromUtf8(included.readAll()), path, depth + 1);
            // The rest of this file resumes here: i counts from 0, so the directive is line i + 1
            // and the next is i + 2.
            context.result.sources.push_back({context.line + 1, file, i + 2});
        } else {
            // #target and the other directives only matter when a file is launched.
            append(context, QString());
        }
    }
}

} // namespace

QString JsxPreprocessor::Result::where(int line) const
{
    const Source *found = nullptr;
    for (const Source &source : sources) {
        if (source.firstLine <= line)
            found = &source;
    }
    if (!found)
        return QString::number(line);
    return (found->file.isEmpty() ? QStringLiteral("script") : QFileInfo(found->file).fileName()) + QLatin1Char(':')
        + QString::number(found->fileLine + line - found->firstLine);
}

JsxPreprocessor::Result JsxPreprocessor::process(const QString &script, const QStringList &jsIncludePath,
                                                 const QString &stopCall)
{
    Context context;
    context.jsIncludePath = jsIncludePath;
    context.stopCall = stopCall;
    processText(context, script, QString(), 0);
    return std::move(context.result);
}
