#pragma once

#include <QString>

// A developer's timing log of one generation: each step logs the seconds since the generation
// started. One start time per window; each start() restarts the measurement.
class TestTimeUtils {
public:
    static void start();
    static void time(const QString &step);
};
