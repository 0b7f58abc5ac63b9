/*
 * Reads the ad configuration from a preference, checks the type of each member on access, and
 * forwards estimates to the calculator that init() creates. The getters go through thresholds() or
 * positiveInteger(), both of which use member() and so the kept copy from getAdConfig(). Absent
 * values come back as nullopt, or as a default, while wrongly typed ones throw.
 */
#include "platform/ad_config_manager.h"

#include "core/json_reader.h"
#include "core/sp.h"
#include "platform/qm_ad_value_calculator_impl.h"

#include <stdexcept>

AdConfigManager::AdConfigManager() = default;
// Defined here because the header only forward-declares the calculator, and unique_ptr needs the
// complete type to delete it.
AdConfigManager::~AdConfigManager() = default;

void AdConfigManager::init(AdValueCalculatorImpl kind)
{
    switch (kind) {
    case AdValueCalculatorImpl::QM:
        m_calculator = std::make_unique<QMAdValueCalculatorImpl>(*this);
        break;
    }
}

void AdConfigManager::calculatorAdValue(const AdlogInfo &info)
{
    // Before init() there is no calculator, and the call does nothing.
    if (m_calculator)
        m_calculator->calculateAdValue(info);
}

void AdConfigManager::extendLogParams(const AdlogInfo &info, QString &buffer)
{
    if (m_calculator)
        m_calculator->extendLogParams(info, buffer);
}

std::optional<Json> AdConfigManager::getAdConfig()
{
    // Once a configuration is kept, later changes to the preference go unseen by this object.
    if (m_config)
        return m_config;
    const QString text = SP::getString(QStringLiteral("corex_server_ad_config"));
    if (text.isEmpty())
        return std::nullopt;
    Json parsed = JsonReader::readText(text.toUtf8()).value;
    // Throwing before m_config is set means bad text is not kept: the next call parses the
    // preference again.
    if (parsed.is_discarded() || !parsed.is_object())
        throw std::invalid_argument("the ad configuration is not a JSON object");
    m_config = std::move(parsed);
    return m_config;
}

std::optional<Json> AdConfigManager::member(const char *key)
{
    const std::optional<Json> config = getAdConfig();
    if (!config)
        return std::nullopt;
    const auto it = config->find(key);
    if (it == config->end() || it->is_null())
        return std::nullopt;
    return *it;
}

std::optional<QList<double>> AdConfigManager::thresholds(const char *key)
{
    const std::optional<Json> it = member(key);
    if (!it)
        return std::nullopt;
    if (!it->is_array())
        throw std::invalid_argument(std::string("the ad configuration's \"") + key + "\" is not a list");
    QList<double> values;
    for (const Json &value : *it) {
        // Integers pass as well as fractions, so [1, 2.5] is valid; one entry of another type
        // rejects the whole list.
        if (!value.is_number())
            throw std::invalid_argument(std::string("a threshold of \"") + key + "\" is not a number");
        values << value.get<double>();
    }
    if (values.isEmpty())
        return std::nullopt;
    return values;
}

std::optional<qint64> AdConfigManager::positiveInteger(const char *key)
{
    const std::optional<Json> it = member(key);
    if (!it)
        return std::nullopt;
    // A number written as 10.0 is parsed as floating point and throws here, although its value is
    // whole.
    if (!it->is_number_integer())
        throw std::invalid_argument(std::string("the ad configuration's \"") + key + "\" is not an integer");
    const qint64 value = it->get<qint64>();
    if (value <= 0)
        return std::nullopt;
    return value;
}

std::optional<QList<double>> AdConfigManager::getSv()
{
    return thresholds("sv");
}

std::optional<QList<double>> AdConfigManager::getSvDaily()
{
    return thresholds("sv_daily");
}

std::optional<qint64> AdConfigManager::getSvT()
{
    return positiveInteger("sv_t");
}

qint64 AdConfigManager::getEVal()
{
    // An e_val of 0 or -3 gives 10, like a missing one, but the string "5" throws.
    return positiveInteger("e_val").value_or(defaultEVal);
}
