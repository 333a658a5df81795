#include "binding/DynamicsEditor.h"

DynamicsEditor::DynamicsEditor(EffectBase* effect, DynamicsEditorHost* host)
    : DynamicsEditor(effect, std::make_unique<DynamicsPanel>(host)) {}

// The panel exists before the editor base that drives it.
DynamicsEditor::DynamicsEditor(EffectBase* effect, std::unique_ptr<DynamicsPanel> panel)
    : EditorBase(effect, *panel), panel_(std::move(panel)) {}

// The panel goes first, closing its window if the host left it open; nothing
// it does on the way reaches this editor any more.
DynamicsEditor::~DynamicsEditor() {
  releaseWindow();
  panel_.reset();
}

void DynamicsEditor::parameterDataChanged(std::int32_t id, const void* data, std::int32_t size,
                                          std::int32_t offset) {
  panel_->parameterDataChanged(id, data, size, offset);
}

void DynamicsEditor::setMeterDelay(float ticks) { panel_->setMeterDelay(ticks); }
std::int32_t DynamicsEditor::switchPowerOn() { return panel_->switchPowerOn(); }
void DynamicsEditor::switchPowerOff() { panel_->switchPowerOff(); }
