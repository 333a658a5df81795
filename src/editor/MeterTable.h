#pragma once

#include <cstdint>

#include "gui/SegmentedMeter.h"

// The level table that the editor's meters are built on: twelve dB thresholds
// from −0.99 down to −17.99, with a floor of −60 dB. The extents are those of a
// bar growing from the left; the editor's meters draw their own way and use the
// thresholds alone.
constexpr std::int16_t kMeterTableSize = 12;
constexpr float kMeterFloorLevel = -60.0f;
extern const MeterLevel kMeterTable[kMeterTableSize];

// A configuration over the table's first count entries (at most all of them).
MeterConfig meterTableConfig(ImageResource* litImage, ImageResource* darkImage, std::int16_t count);
