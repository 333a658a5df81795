#include "lv2ui/DynamicsUi.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "editor/DynamicsPanel.h"
#include "gui/RootFrame.h"
#include "lv2/PortLayout.h"
#include "platform/x11/X11Windows.h"

namespace {

// The values the processing writes back for display: output ports.
bool isMeter(std::int32_t id) {
  return id == kParamAGVu || id == kParamCVu || id == kParamSoftClip || id == kParamLimit;
}

bool isStage(std::int32_t id) { return id >= kParamAGOn && id <= kParamLOn; }

// The switch that hands each release to the processing.
std::int32_t autoSwitchOf(std::int32_t release) {
  switch (release) {
    case kParamAGRelease: return kParamAGAuto;
    case kParamCRelease: return kParamCAuto;
    case kParamLRelease: return kParamLAuto;
    default: return -1;
  }
}

std::int32_t releaseOf(std::int32_t autoSwitch) {
  switch (autoSwitch) {
    case kParamAGAuto: return kParamAGRelease;
    case kParamCAuto: return kParamCRelease;
    case kParamLAuto: return kParamLRelease;
    default: return -1;
  }
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
  // A feature without a URI, which a careless host may pass, is passed over.
  for (; features && *features; ++features)
    if ((*features)->URI && std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  return nullptr;
}

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

}  // namespace

DynamicsUi::DynamicsUi(LV2UI_Write_Function write, LV2UI_Controller controller)
    : write_(write), controller_(controller) {
  for (std::uint32_t& port : portOf_) port = LV2UI_INVALID_PORT_INDEX;
  for (std::uint32_t& port : inUsePortOf_) port = LV2UI_INVALID_PORT_INDEX;
  for (float& release : inUse_) release = kNone;
}

DynamicsUi::~DynamicsUi() {
  if (editor_ && open_) editor_->close();
  editor_.reset();
}

DynamicsUi* DynamicsUi::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                               const LV2_Feature* const* features, LV2UI_Widget* widget) {
  void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
  const auto* ports = static_cast<const LV2UI_Port_Map*>(feature(features, LV2_UI__portMap));
  if (!write || !parent || !ports || !widget) return nullptr;
  auto* ui = new DynamicsUi(write, controller);
  ui->touch_ = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
  ui->resize_ = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
  if (!ui->open(parent, *ports, widget, scaleFactorOf(features))) {
    delete ui;
    return nullptr;
  }
  int width = 0;
  int height = 0;
  ui->editor_->deviceSize(width, height);
  ui->resizeWindow(width, height);
  return ui;
}

// The host's scale factor among its options, limited to what the editor draws
// at (1 to 2); 1 without one.
float DynamicsUi::scaleFactorOf(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
  if (!map || !map->map || !options) return 1.0f;
  const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
  for (; options->key != 0 || options->value; ++options) {
    if (options->key != key || options->type != floatType || options->size != sizeof(float) || !options->value)
      continue;
    float factor = 1.0f;
    std::memcpy(&factor, options->value, sizeof factor);
    if (!(factor >= 1.0f)) return 1.0f;
    return std::min(factor, 2.0f);
  }
  return 1.0f;
}

bool DynamicsUi::open(void* parent, const LV2UI_Port_Map& ports, LV2UI_Widget* widget, float scale) {
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id) {
    const char* name = ports_.name(id);
    if (name && *name) portOf_[id] = ports.port_index(ports.handle, name);
  }
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    const lv2_ports::Port& port = lv2_ports::port(i);
    if (port.kind == lv2_ports::Kind::kControlOut && autoSwitchOf(port.parameter) >= 0)
      inUsePortOf_[port.parameter] = ports.port_index(ports.handle, port.symbol);
  }
  DynamicsEditorHost* host = this;
  editor_ = std::make_unique<DynamicsPanel>(host);
  // Every setting passes once through the editor, in id order, as a program
  // load passes it in the other binding: the editor keeps what it needs of
  // them. The values are the host's defaults, so nothing is written.
  for (std::int32_t id = 0; id < kHostParameterCount; ++id) editor_->setParameter(id, ports_.peekNormalised(id));
  open_ = editor_->open(parent) != 0;
  if (open_ && scale != 1.0f) editor_->setScale(scale);
  const std::uintptr_t window =
      open_ && editor_->frame() ? platform::x11::displayWindowId(editor_->frame()->window()) : 0;
  *widget = reinterpret_cast<LV2UI_Widget>(window);
  return window != 0;
}

std::int32_t DynamicsUi::parameterOf(std::uint32_t port) const {
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id)
    if (portOf_[id] == port) return id;
  return -1;
}

std::int32_t DynamicsUi::releaseInUseOf(std::uint32_t port) const {
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id)
    if (inUsePortOf_[id] == port) return id;
  return -1;
}

void DynamicsUi::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
  // Control ports carry one float in their own units.
  if (format != 0 || size != sizeof(float) || !buffer || port == LV2UI_INVALID_PORT_INDEX) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  if (std::isnan(value)) return;
  // The processing's choice counts only while the automatic mode is on.
  const std::int32_t release = releaseInUseOf(port);
  if (release >= 0) {
    if (ports_.peekValue(autoSwitchOf(release)) != 0.0f) {
      inUse_[release] = ports_.normalise(release, ports_.inRange(release, value));
    }
    return;
  }
  const std::int32_t id = parameterOf(port);
  if (id < 0) return;
  if (isMeter(id)) {
    ports_.setValue(id, value);
    return;
  }
  if (id >= kHostParameterCount) return;
  const float before = ports_.peekValue(id);
  ports_.setValue(id, value);
  if (ports_.peekValue(id) == before || !editor_) return;
  // While the processing chooses a release the editor shows its choice; the
  // host's value waits until the automatic mode goes off.
  const std::int32_t automatic = autoSwitchOf(id);
  if (automatic >= 0 && ports_.peekValue(automatic) != 0.0f) return;
  automaticModeOff(id);
  editor_->setParameter(id, ports_.peekNormalised(id));
  // The editor shows a stage's power as the other binding couples it; the
  // plug-in here does not, so the power switch shows its own port again.
  if (isStage(id)) editor_->setParameter(kParamOnOff, ports_.peekNormalised(kParamOnOff));
}

// An automatic mode gone off: the processing's choice no longer counts, and
// the editor hears of the host's release first, so that the release it gives
// back is the host's.
void DynamicsUi::automaticModeOff(std::int32_t id) {
  const std::int32_t release = releaseOf(id);
  if (release < 0 || ports_.peekValue(id) != 0.0f) return;
  inUse_[release] = kNone;
  if (editor_) editor_->setParameter(release, ports_.peekNormalised(release));
}

int DynamicsUi::idle() {
  if (!editor_ || !editor_->frame() || !platform::x11::displayWindowId(editor_->frame()->window())) return 1;
  editor_->idle();
  return 0;
}

bool DynamicsUi::writePort(std::int32_t id, float value) {
  if (id < 0 || id >= kHostParameterCount || isMeter(id) || portOf_[id] == LV2UI_INVALID_PORT_INDEX) return false;
  const float before = ports_.peekValue(id);
  ports_.setValue(id, value);
  const float written = ports_.peekValue(id);
  if (written == before) return false;
  write_(controller_, portOf_[id], sizeof written, 0, &written);
  return true;
}

void DynamicsUi::grab(std::int32_t id) {
  if (gestureDepth_ == 0 || !touch_ || id < 0 || id >= kHostParameterCount ||
      portOf_[id] == LV2UI_INVALID_PORT_INDEX || std::find(grabbed_.begin(), grabbed_.end(), id) != grabbed_.end())
    return;
  grabbed_.push_back(id);
  touch_->touch(touch_->handle, portOf_[id], true);
}

// As the other binding sets a value the editor asks for: limited to 0..1 and
// put on the parameter's step, a stage moving the power with it (which the
// editor hears of first), and the editor told of the value it asked for.
void DynamicsUi::request(std::int32_t id, float normalised, bool grabbing) {
  if (std::isnan(normalised) || id < 0 || id >= kHostParameterCount) return;
  normalised = std::min(std::max(normalised, 0.0f), 1.0f);
  if (grabbing) grab(id);
  if (writePort(id, ports_.denormalise(id, normalised))) automaticModeOff(id);
  if (isStage(id) && writePort(kParamOnOff, ports_.anySwitchOn() ? 1.0f : 0.0f) && editor_)
    editor_->setParameter(kParamOnOff, ports_.peekNormalised(kParamOnOff));
  if (editor_) editor_->setParameter(id, normalised);
}

float DynamicsUi::normalised(std::int32_t id) const { return ports_.peekNormalised(id); }
float DynamicsUi::value(std::int32_t id) const { return ports_.peekValue(id); }

void DynamicsUi::performEdit(std::int32_t id, float normalised) { request(id, normalised, true); }

void DynamicsUi::performEditInUnits(std::int32_t id, float value) {
  if (std::isnan(value)) return;
  const float low = ports_.minimum(id);
  const float high = ports_.maximum(id);
  performEdit(id, ports_.normalise(id, value > high ? high : value < low ? low : value));
}

void DynamicsUi::setUntold(std::int32_t id, float normalised) { request(id, normalised, false); }

void DynamicsUi::keepInLine(std::int32_t id, float normalised) {
  if (!std::isnan(normalised)) writePort(id, ports_.denormalise(id, normalised));
}

// The host hears of a drag through the touch feature, around the writes.
bool DynamicsUi::beginEdit(std::int32_t) {
  ++gestureDepth_;
  return false;
}

bool DynamicsUi::endEdit(std::int32_t) {
  if (gestureDepth_ == 0 || --gestureDepth_ > 0) return false;
  for (std::int32_t id : grabbed_) touch_->touch(touch_->handle, portOf_[id], false);
  grabbed_.clear();
  return false;
}

// The host runs its own loop; nothing to call during a drag.
void DynamicsUi::keepAlive() {}

// The host's resize feature is optional; without it the window keeps the
// size the host gave it.
bool DynamicsUi::resizeWindow(std::int32_t width, std::int32_t height) {
  return resize_ && resize_->ui_resize && resize_->ui_resize(resize_->handle, width, height) == 0;
}

void DynamicsUi::readouts(DynamicsReadouts& out) {
  auto inUse = [this](std::int32_t release) {
    return std::isnan(inUse_[release]) ? ports_.peekNormalised(release) : inUse_[release];
  };
  out.gateState = ports_.peekValue(kParamAGVu);
  out.gainReduction = ports_.peekValue(kParamCVu);
  out.softClip = ports_.peekValue(kParamSoftClip);
  out.limiting = ports_.peekValue(kParamLimit);
  out.gateReleaseInUse = inUse(kParamAGRelease);
  out.compReleaseInUse = inUse(kParamCRelease);
  out.limReleaseInUse = inUse(kParamLRelease);
  // No port carries a calibrated threshold: the host's stays.
  out.gateThreshold = ports_.peekValue(kParamAGThresh);
  out.gateThresholdNormalised = ports_.peekNormalised(kParamAGThresh);
}
