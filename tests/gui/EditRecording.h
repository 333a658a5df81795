#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "EffectHost.h"
#include "StillEditor.h"
#include "gui/ControlListener.h"
#include "gui/RootFrame.h"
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

// A frame without a window whose editor's effect is the recording host, for
// controls to send their edits through; the record starts empty. Controls
// given the frame must let it go before the fixture ends.
struct EditRecordingFrame {
  EditRecordingFrame() { hostEdits.clear(); }
  ~EditRecordingFrame() { frame->releaseRef(); }
  EditRecordingFrame(const EditRecordingFrame&) = delete;
  EditRecordingFrame& operator=(const EditRecordingFrame&) = delete;

  QuietEffect effect;
  EffectHost host{effect};
  StillEditor editor;
  RootFrame* frame = new RootFrame({0, 0, 420, 418}, nullptr, &editor, &host);
  EditingRecorder listener;
};
