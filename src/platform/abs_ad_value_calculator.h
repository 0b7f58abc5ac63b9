#pragma once

#include <QString>

// The running totals of the ads' value, kept in the preferences so that they outlive the run. The
// members hold each total as it stood after the latest estimate, rounded to two decimals; the
// preferences keep the unrounded sums.
class AbsAdValueCalculator {
public:
    explicit AbsAdValueCalculator(QString tag);
    virtual ~AbsAdValueCalculator() = default;

    void calculateTargetADValue(double price);
    void calculateGlobalADValue(double price);
    void calculateSingleADValue(double price);
    void calculateDailyADValue(double price);
    // Starts a new daily period when the current one is older than `periodMs` (or none started).
    void calculateDailyResetTime(qint64 periodMs);

    virtual void resetDailyAll() = 0;

    double globalTotal() const { return m_globalTotal; }
    double singleTotal() const { return m_singleTotal; }
    double dailyTotal() const { return m_dailyTotal; }
    double targetTotal() const { return m_targetTotal; }

protected:
    static double round2(double value);

    const QString m_tag;
    double m_globalTotal = 0;
    double m_singleTotal = 0;
    double m_dailyTotal = 0;
    double m_targetTotal = 0;
};
