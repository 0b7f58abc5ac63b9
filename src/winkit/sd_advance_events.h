#pragma once

#include "winkit/advanced_input_type.h"

#include <QString>

// The events of the advanced settings window's logic (SdAdvanceBloc).
struct SdAdvanceInitEvent {};
struct SdAdvanceRefreshEvent {};
struct SdAdvanceSaveEvent {};

struct ModelOptionEvent {
    QString model;
};

struct SamplingEvent {
    QString sampler;
};

// A change of a number input's text, with the input's range and step (1.0 for whole numbers).
struct InputChangedEvent {
    AdvancedInputType type;
    QString text;
    double min;
    double max;
    double step = 1.0;
};

struct UpDownButtonEvent {
    AdvancedInputType type;
    bool isUp;
    double min;
    double max;
    double step = 1.0;
};

struct SliderEvent {
    AdvancedInputType type;
    double value;
};
