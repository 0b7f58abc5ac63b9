/*
 * Gives scripts a file to open, read, write and delete on top of QFile, with encodings and line
 * feeds. open() loads the content into memory and read() serves text from that copy, while write()
 * and writeln() go through put() to the file. A successful open() resets the encoding, so a script
 * has to choose its own after opening. Failures to open, read or write show in the return value
 * and in m_error.
 */
#include "js_file.h"

#include "js_folder.h"
#include "script_bridge.h"
#include "sim_photoshop.h"

#include <QFileInfo>
#include <QThread>
#include <QStringDecoder>

namespace {

// canonicalEncoding() returns exactly these spellings, which is why the rest of the code can
// compare encodings with a plain ==.
const QString utf8 = QStringLiteral("UTF-8");
const QString binary = QStringLiteral("BINARY");

// The encodings a script may name; any other name falls back to the system encoding.
QString canonicalEncoding(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("UTF-8") || upper == QLatin1String("UTF8"))
        return utf8;
    if (upper == QLatin1String("BINARY"))
        return binary;
    if (upper == QLatin1String("ASCII") || upper == QLatin1String("US-ASCII"))
        return QStringLiteral("ASCII");
    if (upper == QLatin1String("ISO-8859-1") || upper == QLatin1String("LATIN1"))
        return QStringLiteral("ISO-8859-1");
    return JsFile::systemEncoding;
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line, although the text itself is not used.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) == 0; });
}

} // namespace

JsFile::JsFile(ScriptBridge &bridge, const QString &path)
    : JsObject(bridge, QStringLiteral("File"))
    , m_path(path)
{
}

JsFile::~JsFile() = default;

bool JsFile::exists() const
{
    return QFileInfo::exists(m_path);
}

QString JsFile::name() const
{
    return QFileInfo(m_path).fileName();
}

QJSValue JsFile::parent()
{
    return bridge().wrap(new JsFolder(bridge(), QFileInfo(m_path).path()));
}

double JsFile::length() const
{
    return double(QFileInfo(m_path).size());
}

void JsFile::setEncoding(const QString &encoding)
{
    m_encoding = canonicalEncoding(encoding);
}

void JsFile::setLineFeed(const QString &lineFeed)
{
    // An unknown name leaves the setting as it was. "WINDOWS" is stored as "Windows", the spelling
    // put() compares with.
    const QString lower = lineFeed.toLower();
    if (lower == QLatin1String("unix") || lower == QLatin1String("macintosh") || lower == QLatin1String("windows"))
        m_lineFeed = lower.left(1).toUpper() + lower.mid(1);
}

bool JsFile::open(const QJSValue &modeValue, const QJSValue &, const QJSValue &)
{
    // A file left open is closed first, even if the new mode then turns out to be invalid.
    close();
    const QString mode = modeValue.toString().toLower();
    QIODevice::OpenMode flags;
    if (mode == QLatin1String("r"))
        flags = QIODevice::ReadOnly;
    else if (mode == QLatin1String("w"))
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
    else if (mode == QLatin1String("e"))
        flags = QIODevice::ReadWrite;
    else if (mode == QLatin1String("a"))
        flags = QIODevice::WriteOnly | QIODevice::Append;
    else {
        m_error = QStringLiteral("Bad argument");
        return false;
    }
    // Modes r and e need an existing file, while w and a may create one and need only the folder
    // checked below.
    if (!(flags & QIODevice::Truncate) && flags != (QIODevice::WriteOnly | QIODevice::Append) && !exists()) {
        m_error = QStringLiteral("File or folder does not exist");
        return false;
    }
    if (!QFileInfo(QFileInfo(m_path).path()).isDir()) {
        m_error = QStringLiteral("File or folder does not exist");
        return false;
    }
    // The file stays local until it has opened, so after a failure m_file is still empty and
    // read() and put() refuse.
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(flags)) {
        m_error = QStringLiteral("Cannot open");
        return false;
    }
    m_content.clear();
    m_readAt = 0;
    if (flags & QIODevice::ReadOnly)
        m_content = file->readAll();
    // The encoding is detected anew on every open, whatever the script set before.
    if (m_content.startsWith("\xEF\xBB\xBF")) {
        m_encoding = utf8;
        // The three marker bytes are dropped so that the script does not read them as text.
        m_content.remove(0, 3);
    } else if (!m_content.isEmpty() && !isAscii(m_content) && isValidUtf8(m_content)) {
        m_encoding = utf8;
    } else {
        // Pure ASCII and bytes that are not valid UTF-8 end here, and so do modes w and a, which
        // read no content.
        m_encoding = systemEncoding;
    }
    m_file = std::move(file);
    m_error.clear();
    return true;
}

QString JsFile::decode(const QByteArray &bytes) const
{
    // Any other encoding maps one byte to one character, so binary data read this way and written
    // by encode() keeps its bytes.
    if (m_encoding == utf8)
        return QString::fromUtf8(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray JsFile::encode(const QString &text) const
{
    if (m_encoding == utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    const int limit = m_encoding == QLatin1String("ASCII") ? 0x7f : 0xff;
    for (const QChar c : text) {
        // Binary keeps the low byte, so U+20AC becomes 0xAC; the other encodings write a question
        // mark for what lies above their limit.
        if (m_encoding == binary)
            out.append(char(c.unicode() & 0xff));
        else
            out.append(c.unicode() <= limit ? char(c.unicode()) : '?');
    }
    return out;
}

QJSValue JsFile::read(const QJSValue &chars)
{
    if (!m_file || !m_file->isReadable()) {
        m_error = QStringLiteral("File is not open for reading");
        return QString();
    }
    // The whole content is decoded on each read because m_readAt counts characters after line feed
    // conversion, not bytes. "a\r\nb" counts as three: read(2) gives "a\n" and the next read "b".
    QString text = decode(m_content);
    if (m_encoding != binary) {
        // The pairs go first; otherwise each "\r\n" would turn into two line feeds.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    const qsizetype count = chars.isUndefined() ? text.size() - m_readAt : qsizetype(chars.toInt());
    const QString out = text.mid(m_readAt, count);
    // Advancing by what was returned, not by what was asked for, keeps the position from running
    // past the end.
    m_readAt += out.size();
    return out;
}

bool JsFile::put(const QString &text)
{
    if (!m_file || !m_file->isWritable()) {
        m_error = QStringLiteral("File is not open for writing");
        return false;
    }
    QString converted = text;
    if (m_encoding != binary) {
        const QString feed = m_lineFeed == QLatin1String("Windows") ? QStringLiteral("\r\n")
                           : m_lineFeed == QLatin1String("Macintosh") ? QStringLiteral("\r")
                                                                      : QStringLiteral("\n");
        converted.replace(QLatin1Char('\n'), feed);
    }
    const QByteArray bytes = encode(converted);
    SimPhotoshop &photoshop = bridge().photoshop();
    // planWrite, if set, may split the bytes into pieces with pauses between them; without it
    // everything is one piece without a pause.
    const std::vector<SimPhotoshop::WritePiece> pieces =
        photoshop.planWrite ? photoshop.planWrite(m_path, bytes) : std::vector<SimPhotoshop::WritePiece>{{bytes, 0}};
    for (const SimPhotoshop::WritePiece &piece : pieces) {
        // Each piece is flushed before its pause, so another reader of the file can see the partly
        // written state meanwhile.
        if (m_file->write(piece.bytes) != piece.bytes.size() || !m_file->flush()) {
            m_error = QStringLiteral("Write error");
            return false;
        }
        if (piece.pauseMs > 0)
            QThread::msleep(ulong(piece.pauseMs));
    }
    return true;
}

bool JsFile::write(const QJSValue &texts)
{
    QString joined;
    const auto parts = bridge().items(texts);
    for (const QJSValue &part : parts.value_or(QList<QJSValue>()))
        joined += part.toString();
    return put(joined);
}

bool JsFile::writeln(const QJSValue &texts)
{
    QString joined;
    const auto parts = bridge().items(texts);
    for (const QJSValue &part : parts.value_or(QList<QJSValue>()))
        joined += part.toString();
    // The line feed is added before put() converts, so it becomes "\r\n" under Windows line feeds.
    return put(joined + QLatin1Char('\n'));
}

bool JsFile::close()
{
    if (!m_file)
        return false;
    m_file->close();
    m_file.reset();
    return true;
}

bool JsFile::remove()
{
    // Windows does not delete a file that is still open, so it is closed first.
    close();
    return QFile::remove(m_path);
}

#include "moc_js_file.cpp"
