#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/DynamicsEditorHost.h"
#include "model/DynamicsParameterTable.h"

class DynamicsPanel;

// The LV2 editor: the dynamics editor embedded in the LV2 host's X window, as
// its host over the plug-in's ports, so that it works in every host and needs
// nothing of the plug-in's insides. Ports are the truth: the editor shows what
// the port events bring (the meters and the releases in use from the output
// ports), and every change it asks for is written to its port, and nothing
// else is written: opening, idling and closing write nothing of their own.
// The plug-in does not couple the power to the stages, so a stage the person
// switches writes the power that follows from it too. Each parameter the
// person changes during a drag is grabbed (the touch feature) before its first
// write and released at the drag's end. Ports are found by the parameters'
// names (the releases in use by their own) through the host's port map.
class DynamicsUi : private DynamicsEditorHost {
 public:
  // Null when the host gives no parent window or port map, or when the
  // editor cannot be shown on its display.
  static DynamicsUi* create(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_Feature* const* features,
                            LV2UI_Widget* widget);
  ~DynamicsUi() override;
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
  // Writes the value, in the parameter's own units, to its port when the
  // host's differs; false when nothing was written.
  bool writePort(std::int32_t id, float value);
  // A change the editor asks for, from its normalised value: written, with
  // the power that follows from a stage, and shown as the host's value is.
  void request(std::int32_t id, float normalised, bool grab);
  void grab(std::int32_t id);
  void automaticModeOff(std::int32_t id);

  // The editor's host.
  float normalised(std::int32_t id) const override;
  float value(std::int32_t id) const override;
  void performEdit(std::int32_t id, float normalised) override;
  void performEditInUnits(std::int32_t id, float value) override;
  void setUntold(std::int32_t id, float normalised) override;
  void keepInLine(std::int32_t id, float normalised) override;
  bool beginEdit(std::int32_t id) override;
  bool endEdit(std::int32_t id) override;
  void keepAlive() override;
  bool resizeWindow(std::int32_t width, std::int32_t height) override;
  void readouts(DynamicsReadouts& out) override;

  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_ = nullptr;
  const LV2UI_Resize* resize_ = nullptr;
  // What the ports hold, in the parameters' own units: the host's values of
  // the input ports (and what this editor wrote to them), the meters of the
  // output ports.
  DynamicsParameterTable ports_;
  // The port of each parameter, LV2UI_INVALID_PORT_INDEX for one the plug-in has not.
  std::uint32_t portOf_[kDynamicsParameterCount];
  // The output port of each release's value in use, LV2UI_INVALID_PORT_INDEX
  // for every other parameter.
  std::uint32_t inUsePortOf_[kDynamicsParameterCount];
  // The normalised release the processing chose while its automatic mode is
  // on; NaN before it reports one, and once the mode goes off.
  float inUse_[kDynamicsParameterCount];
  int gestureDepth_ = 0;
  std::vector<std::int32_t> grabbed_;
  bool open_ = false;
  // Last, so that it goes first: it points at this host.
  std::unique_ptr<DynamicsPanel> editor_;
};
