#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/DynamicsParameterTable.h"

class DynamicsEffect;
struct EffectDescriptor;

// The LV2 editor: the same editor as the descriptor binding's, embedded in the
// LV2 host's X window. It talks to the plug-in through its ports only, so that
// it works in every host and needs nothing of the binding's insides: an effect
// of its own, which processes nothing, holds the parameter store the editor
// reads. Port events set that store and the editor's display, without the
// effect's follow-ups (and the meter outputs and the releases in use as the
// processing would). Only a person's gesture is written back: the change and
// the editor's follow-ups of it (the power switch that a stage switch turns
// on), as port writes within the gesture. Opening, idling and closing write
// nothing. Each parameter that
// changes during a drag is grabbed (the touch feature) before its first write
// and released at the drag's end. Ports are found by the parameters' names
// (the releases in use by their own) through the host's port map.
class DynamicsUi {
 public:
  // Null when the host gives no parent window or port map, or when the
  // editor cannot be shown on its display.
  static DynamicsUi* create(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features,
                            LV2UI_Widget* widget);
  ~DynamicsUi();
  DynamicsUi(const DynamicsUi&) = delete;
  DynamicsUi& operator=(const DynamicsUi&) = delete;

  void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
  // 0 while the editor is shown, 1 once its window is gone.
  int idle();

 private:
  DynamicsUi(LV2UI_Write_Function write, LV2UI_Controller controller);
  bool open(void* parent, const LV2UI_Port_Map& ports, LV2UI_Widget* widget, float scale);
  static float scaleFactorOf(const LV2_Feature* const* features);
  std::int32_t parameterOf(std::uint32_t port) const;
  // The release whose value in use the port carries, or -1.
  std::int32_t releaseInUseOf(std::uint32_t port) const;
  // Whether the release's value is the processing's choice rather than the person's.
  bool chosenAutomatically(std::int32_t id) const;
  void parameterChanged(std::int32_t index);
  void endGesture();
  // Writes every host parameter whose value differs from the host's: the
  // person's change and the editor's follow-ups of it, within the gesture.
  void writeChanges();
  // Puts the host's values into the store and the editor where they differ.
  void showHostValues();
  static std::intptr_t hostCallback(EffectDescriptor* effect, std::int32_t opcode, std::int32_t index,
                                    std::intptr_t value, void* ptr, float opt);

  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_ = nullptr;
  std::unique_ptr<DynamicsEffect> effect_;
  // The port of each parameter, LV2UI_INVALID_PORT_INDEX for one the plug-in has not.
  std::uint32_t ports_[kDynamicsParameterCount];
  // The output port of each release's value in use, LV2UI_INVALID_PORT_INDEX
  // for every other parameter.
  std::uint32_t inUsePorts_[kDynamicsParameterCount];
  // What the host has of each parameter, in its own units.
  float hostValues_[kDynamicsParameterCount] = {};
  int gestureDepth_ = 0;
  std::vector<std::int32_t> grabbed_;
  bool open_ = false;
};
