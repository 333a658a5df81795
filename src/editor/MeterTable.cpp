/*
 * Supplies the meters' threshold table and packs its first count entries, with the floor and both
 * images, into a configuration.
 */
#include "editor/MeterTable.h"

const MeterLevel kMeterTable[kMeterTableSize] = {
    {-0.99f, 83, 0},  {-1.99f, 76, 0},  {-2.99f, 69, 0},  {-3.99f, 62, 0},
    {-4.99f, 55, 0},  {-5.99f, 48, 0},  {-7.99f, 41, 0},  {-9.99f, 34, 0},
    {-11.99f, 27, 0}, {-13.99f, 20, 0}, {-15.99f, 13, 0}, {-17.99f, 6, 0},
};

MeterConfig meterTableConfig(ImageResource* litImage, ImageResource* darkImage, std::int16_t count) {
  // Stays within the table: 20 becomes 12.
  if (count > kMeterTableSize) count = kMeterTableSize;
  return {kMeterTable, kMeterFloorLevel, count, litImage, darkImage};
}
