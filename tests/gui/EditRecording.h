#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gui/ControlListener.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"

// A host that records the begin-edit and end-edit notifications it receives, and
// a listener that notes where in that record each control report came.
inline std::vector<std::pair<std::int32_t, std::int32_t>> hostEdits;

inline XfpWord XFP_CALL editRecordingHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord,
                                          void*, float) {
  if (opcode == kHostBeginEdit || opcode == kHostEndEdit) hostEdits.push_back({opcode, index});
  return 1;
}

class QuietEffect : public EffectBase {
 public:
  QuietEffect() : EffectBase(editRecordingHost, 1, 1) {}
  void processAccumulating(float**, float**, std::int32_t) override {}
};

class EditingRecorder : public ControlListener {
 public:
  void controlChanged(Canvas*, ControlBase*) override { editsAtReport.push_back(hostEdits.size()); }
  std::vector<std::size_t> editsAtReport;
};
