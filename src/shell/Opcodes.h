#pragma once

#include <cstddef>
#include <cstdint>

// Host opcodes: the plug-in calls these through the host callback.
enum HostOpcode : std::int32_t {
  kHostParameterChanged = 0,
  kHostVersion = 1,
  kHostIdle = 3,
  kHostPinQuery = 4,
  kHostSizeWindow = 15,
  kHostOutputDelay = 19,
  kHostVendorMessage = 35,
  kHostCapability = 37,
  kHostBeginEdit = 43,
  kHostEndEdit = 44,
};

// Dispatcher opcodes: the host calls these through the descriptor.
enum DispatchOpcode : std::int32_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpSetProgram = 2,
  kOpGetProgram = 3,
  kOpSetProgramName = 4,
  kOpGetProgramName = 5,
  kOpGetParameterLabel = 6,
  kOpGetParameterDisplay = 7,
  kOpGetParameterName = 8,
  kOpGetMeterLevel = 9,
  kOpSetSampleRate = 10,
  kOpSetBlockSize = 11,
  kOpSetActive = 12,
  kOpEditorGetRect = 13,
  kOpEditorOpen = 14,
  kOpEditorClose = 15,
  kOpReserved16 = 16,
  kOpReserved17 = 17,
  kOpReserved18 = 18,
  kOpEditorIdle = 19,
  kOpReserved20 = 20,
  kOpReserved21 = 21,
  kOpIdentify = 22,
  kOpSaveChunk = 23,
  kOpLoadChunk = 24,
  kOpReserved25 = 25,
  kOpIsAutomatable = 26,
  kOpSetParameterText = 27,
  kOpGetProgramCategories = 28,
  kOpGetProgramNameAt = 29,
  kOpReserved30 = 30,
  kOpReserved31 = 31,
  kOpReserved32 = 32,
  kOpReserved33 = 33,
  kOpReserved34 = 34,
  kOpGetCategory = 35,
  kOpReserved36 = 36,
  kOpReserved37 = 37,
  kOpReserved38 = 38,
  kOpReserved39 = 39,
  kOpReserved40 = 40,
  kOpReserved41 = 41,
  kOpReserved42 = 42,
  kOpSetBlockSizeAndRate = 43,
  kOpReserved44 = 44,
  kOpReserved45 = 45,
  kOpReserved46 = 46,
  kOpGetVendorName = 47,
  kOpReserved48 = 48,
  kOpReserved49 = 49,
  kOpReserved50 = 50,
  kOpQueryCapability = 51,
  kOpReserved52 = 52,
  kOpReserved53 = 53,
  kOpReserved54 = 54,
  kOpReserved55 = 55,
  kOpReserved56 = 56,
  kOpKeyboardNotNeeded = 57,
  kOpGetInterfaceVersion = 58,
  kOpEditorKeyDown = 59,
  kOpEditorKeyUp = 60,
  kOpEditorKnobMode = 61,
  kOpReserved62 = 62,
  kOpReserved63 = 63,
  kOpReserved64 = 64,
  kOpReserved65 = 65,
  kOpReserved66 = 66,
  kOpReserved67 = 67,
  kOpReserved68 = 68,
};

// A request of this product's own, made through kOpReserved50 and answered by
// the effect's reserved50: index is this code ("HDpx"), ptr a buffer of value
// 32-bit pixels. The open editor's window is brought up to date and copied into
// it row by row from the top, each pixel as 0x00BBGGRR. The answer is 1, or 0
// when no editor window is open or the buffer is smaller than the window.
constexpr std::int32_t kEditorPictureRequest = 0x48447078;
// The same slot with this code ("HDsc"): opt is the scale factor of the editor
// (1 to 2; an open window takes it at once), and the editor's size (opcode 13)
// and picture are then in device pixels. The answer is 1, or 0 for a factor
// out of range.
constexpr std::int32_t kEditorScaleRequest = 0x48447363;

constexpr std::int32_t kIdentifyAnswer = 0x4E764566;  // "NvEf"
constexpr std::int32_t kInterfaceVersion = 2200;

// The most the plug-in writes into a text buffer of the host's, terminator
// included.
constexpr std::size_t kProgramNameTextLimit = 32;      // opcodes 5 and 29: up to 31 characters
constexpr std::size_t kParameterTextLimit = 64;        // opcodes 6 and 8: label and name
constexpr std::size_t kParameterDisplayTextLimit = 9;  // opcode 7: eight characters
constexpr std::size_t kVendorTextLimit = 64;           // opcode 47
