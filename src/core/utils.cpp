#include "core/utils.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSysInfo>
#include <QRandomGenerator>

#include <cmath>

namespace {

constexpr int noiseDigits = 15;
const QString nines = QStringLiteral("9999999");
const QString zeros = QStringLiteral("0000000");

// Adds one to the last digit of a run of decimal digits, carrying as written arithmetic does.
QString incrementDigits(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

double cleanMagnitude(double x)
{
    const QString written = QString::number(x, 'f', noiseDigits);
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    if (point < 0)
        return x;
    const QString whole = written.left(point);
    const QString fraction = written.mid(point + 1);

    if (const qsizetype k = fraction.indexOf(nines); k >= 0) {
        // Round up to k decimals: the kept digits, whole part included, are raised by one unit of
        // their last place, and the point goes back k places from the end.
        const QString raised = incrementDigits(whole + fraction.left(k));
        const QString text = k == 0 ? raised : raised.left(raised.size() - k) + QLatin1Char('.') + raised.right(k);
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? value : x;
    }
    if (const qsizetype k = fraction.indexOf(zeros); k >= 0) {
        bool ok = false;
        const double value = (whole + QLatin1Char('.') + fraction.left(k + 1)).toDouble(&ok);
        return ok ? value : x;
    }
    return x;
}

} // namespace

namespace Utils {

double doubleRound(double x)
{
    if (!std::isfinite(x))
        return x;
    // Written out, a negative number's noise sits in its magnitude; raising the digits of "-2.999"
    // as they stand would move it toward zero (to -1), so the sign is set aside first.
    return std::signbit(x) ? -cleanMagnitude(-x) : cleanMagnitude(x);
}

Json extractKeys(const Json &map, const QStringList &keys)
{
    Json picked = Json::object();
    if (!map.is_object())
        return picked;
    for (const QString &key : keys) {
        const std::string name = key.toStdString();
        if (const auto it = map.find(name); it != map.end())
            picked[name] = *it;
    }
    return picked;
}

QString hash(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString base64Decoder(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
}

double getRandomDecimal(double max)
{
    constexpr double least = 0.001;
    return least + QRandomGenerator::global()->generateDouble() * (max - least);
}

QString envAssetsPathFor(const QString &executableDir, const QString &productType)
{
    const QString project = QStringLiteral(PIXVANE_DEV_PROJECT_NAME);
    if (!project.isEmpty() && executableDir.contains(project))
        return QStringLiteral("assets/env");
    const QString bundle = QStringLiteral(PIXVANE_ASSET_BUNDLE_NAME);
    if (productType == QLatin1String("windows"))
        return executableDir + QStringLiteral("\\data\\") + bundle + QStringLiteral("\\assets\\env");
    if (productType == QLatin1String("macos") || productType == QLatin1String("osx"))
        return QStringLiteral("/Applications/Pixvane.app/Contents/Frameworks/App.framework/Versions/A/Resources/") + bundle
            + QStringLiteral("/assets/env/");
    return QString();
}

QString getLocalEnvAssetsPath()
{
    return envAssetsPathFor(QCoreApplication::applicationDirPath(), QSysInfo::productType());
}

} // namespace Utils
