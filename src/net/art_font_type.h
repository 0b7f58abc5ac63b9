#pragma once

#include "net/mix_type.h"

// A font style category of the art-fusion window: the same record as a style category.
using ArtFontType = MixType;
