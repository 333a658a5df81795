#include "lv2ui/DynamicsUi.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "binding/DynamicsEffect.h"
#include "model/ParameterStore.h"
#include "gui/RootFrame.h"
#include "gui/ToolkitEditor.h"
#include "lv2/PortLayout.h"
#include "platform/x11/X11Windows.h"
#include "shell/Opcodes.h"

namespace {

constexpr std::intptr_t kHostVersionAnswer = 2200;

// The values the processing writes back for display: output ports.
bool isMeter(std::int32_t id) {
  return id == kParamAGVu || id == kParamCVu || id == kParamSoftClip || id == kParamLimit;
}

// The switch that hands each release to the processing.
std::int32_t autoSwitchOf(std::int32_t release) {
  switch (release) {
    case kParamAGRelease: return kParamAGAuto;
    case kParamCRelease: return kParamCAuto;
    case kParamLRelease: return kParamLAuto;
    default: return -1;
  }
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
  // A feature without a URI, which a careless host may pass, is passed over.
  for (; features && *features; ++features)
    if ((*features)->URI && std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
  return nullptr;
}

}  // namespace

DynamicsUi::DynamicsUi(LV2UI_Write_Function write, LV2UI_Controller controller)
    : write_(write), controller_(controller) {
  for (std::uint32_t& port : ports_) port = LV2UI_INVALID_PORT_INDEX;
  for (std::uint32_t& port : inUsePorts_) port = LV2UI_INVALID_PORT_INDEX;
}

DynamicsUi::~DynamicsUi() {
  if (!effect_) return;
  if (open_) effect_->descriptor()->dispatch(effect_->descriptor(), kOpEditorClose, 0, 0, nullptr, 0.0f);
  effect_->descriptor()->host = nullptr;
}

DynamicsUi* DynamicsUi::create(LV2UI_Write_Function write, LV2UI_Controller controller,
                               const LV2_Feature* const* features, LV2UI_Widget* widget) {
  void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
  const auto* ports = static_cast<const LV2UI_Port_Map*>(feature(features, LV2_UI__portMap));
  if (!write || !parent || !ports || !widget) return nullptr;
  auto* ui = new DynamicsUi(write, controller);
  ui->touch_ = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
  if (!ui->open(parent, *ports, widget, scaleFactorOf(features))) {
    delete ui;
    return nullptr;
  }
  if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize))) {
    EditorRect* rect = nullptr;
    ui->effect_->descriptor()->dispatch(ui->effect_->descriptor(), kOpEditorGetRect, 0, 0, &rect, 0.0f);
    if (rect) resize->ui_resize(resize->handle, rect->right - rect->left, rect->bottom - rect->top);
  }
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
  effect_ = std::make_unique<DynamicsEffect>(&DynamicsUi::hostCallback);
  if (!effect_->initialise()) return false;
  EffectDescriptor* descriptor = effect_->descriptor();
  descriptor->host = this;
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id) {
    const char* name = effect_->parameters()->name(id);
    if (name && *name) ports_[id] = ports.port_index(ports.handle, name);
    hostValues_[id] = effect_->parameters()->peekValue(id);
  }
  for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i) {
    const lv2_ports::Port& port = lv2_ports::port(i);
    if (port.kind == lv2_ports::Kind::kControlOut && autoSwitchOf(port.parameter) >= 0)
      inUsePorts_[port.parameter] = ports.port_index(ports.handle, port.symbol);
  }
  open_ = descriptor->dispatch(descriptor, kOpEditorOpen, 0, 0, parent, 0.0f) != 0;
  if (open_ && scale != 1.0f) descriptor->dispatch(descriptor, kOpReserved50, kEditorScaleRequest, 0, nullptr, scale);
  auto* editor = static_cast<ToolkitEditor*>(effect_->editor());
  const std::uintptr_t window =
      open_ && editor && editor->frame() ? platform::x11::displayWindowId(editor->frame()->window()) : 0;
  *widget = reinterpret_cast<LV2UI_Widget>(window);
  return window != 0;
}

std::int32_t DynamicsUi::parameterOf(std::uint32_t port) const {
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id)
    if (ports_[id] == port) return id;
  return -1;
}

std::int32_t DynamicsUi::releaseInUseOf(std::uint32_t port) const {
  for (std::int32_t id = 0; id < kDynamicsParameterCount; ++id)
    if (inUsePorts_[id] == port) return id;
  return -1;
}

bool DynamicsUi::chosenAutomatically(std::int32_t id) const {
  const std::int32_t automatic = autoSwitchOf(id);
  return automatic >= 0 && effect_->parameters()->peekValue(automatic) != 0.0f;
}

void DynamicsUi::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
  // Control ports carry one float in their own units.
  if (format != 0 || size != sizeof(float) || !buffer || port == LV2UI_INVALID_PORT_INDEX) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  ParameterStore& store = *effect_->parameters();
  // The processing's readouts go where the editor reads them, beside the
  // settings.
  ChainReadouts& readouts = effect_->parameters()->readouts();
  auto show = [&](std::int32_t id) {
    const float v = store.inRange(id, value);
    if (!std::isnan(v)) readouts.set(static_cast<ChainReadouts::Readout>(ChainReadouts::shownAs(id)), v);
  };
  const std::int32_t release = releaseInUseOf(port);
  if (release >= 0) {
    if (chosenAutomatically(release)) show(release);
    return;
  }
  const std::int32_t id = parameterOf(port);
  if (id < 0) return;
  if (isMeter(id)) {
    show(id);
    return;
  }
  if (id >= DynamicsEffect::kHostParameters) return;
  hostValues_[id] = value;
  showHostValues();
}

// The editor shows the ports: a host's value goes into the store and the
// editor without the effect's follow-ups, which would switch the power with
// the stages. What the editor itself derives from a value into the store (the
// power switch a stage turns on, a release given back when its automatic mode
// goes off) is put back to what the host has, so that nothing but the person's
// gesture is ever written.
void DynamicsUi::showHostValues() {
  ParameterStore& store = *effect_->parameters();
  EditorCore* editor = effect_->editor();
  bool stageShown = false;
  // A second pass puts back what the first one's values made the editor
  // change in parameters already passed.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t id = 0; id < DynamicsEffect::kHostParameters; ++id) {
      if (isMeter(id) || ports_[id] == LV2UI_INVALID_PORT_INDEX || chosenAutomatically(id)) continue;
      const float value = hostValues_[id];
      // A stage sets the power switch's display to the stages' sum; the power
      // port is shown again after it, whatever the store holds.
      const bool powerAgain = id == kParamOnOff && stageShown;
      if (store.peekValue(id) == value && !powerAgain) continue;
      store.setValue(id, value);
      if (editor) editor->setParameter(id, store.peekNormalised(id));
      if (id <= kParamLOn) stageShown = true;
      if (id == kParamOnOff) stageShown = false;
    }
  }
}

int DynamicsUi::idle() {
  auto* editor = static_cast<ToolkitEditor*>(effect_->editor());
  if (!editor || !editor->frame() || !platform::x11::displayWindowId(editor->frame()->window())) return 1;
  effect_->descriptor()->dispatch(effect_->descriptor(), kOpEditorIdle, 0, 0, nullptr, 0.0f);
  return 0;
}

void DynamicsUi::writeChanges() {
  const ParameterStore& store = *effect_->parameters();
  for (std::int32_t id = 0; id < DynamicsEffect::kHostParameters; ++id) {
    const float value = store.peekValue(id);
    if (isMeter(id) || ports_[id] == LV2UI_INVALID_PORT_INDEX || value == hostValues_[id] || chosenAutomatically(id))
      continue;
    hostValues_[id] = value;
    write_(controller_, ports_[id], sizeof value, 0, &value);
  }
}

// The index of a begin or end of an edit is the control's own number, not
// always a parameter's: a drag's parameters are those that change meanwhile.
void DynamicsUi::parameterChanged(std::int32_t index) {
  if (gestureDepth_ > 0 && index >= 0 && index < DynamicsEffect::kHostParameters && touch_ &&
      ports_[index] != LV2UI_INVALID_PORT_INDEX &&
      std::find(grabbed_.begin(), grabbed_.end(), index) == grabbed_.end()) {
    grabbed_.push_back(index);
    touch_->touch(touch_->handle, ports_[index], true);
  }
  writeChanges();
}

void DynamicsUi::endGesture() {
  if (gestureDepth_ == 0 || --gestureDepth_ > 0) return;
  writeChanges();
  for (std::int32_t index : grabbed_) touch_->touch(touch_->handle, ports_[index], false);
  grabbed_.clear();
}

std::intptr_t DynamicsUi::hostCallback(EffectDescriptor* effect, std::int32_t opcode, std::int32_t index, std::intptr_t,
                                       void*, float) {
  if (opcode == kHostVersion) return kHostVersionAnswer;
  auto* ui = effect ? static_cast<DynamicsUi*>(effect->host) : nullptr;
  if (!ui) return 0;
  if (opcode == kHostParameterChanged) ui->parameterChanged(index);
  if (opcode == kHostBeginEdit) ++ui->gestureDepth_;
  if (opcode == kHostEndEdit) ui->endGesture();
  return 0;
}
