#pragma once

#include "gui/EditorHost.h"

// What the processing reports for the dynamics editor to show, read at once
// at the start of an idle tick: the meters in their own units, the releases in
// use (what the automatic modes chose) normalised, and the gate's threshold as
// a calibration leaves it.
struct DynamicsReadouts {
  float gateState = 0.0f;
  float gainReduction = 0.0f;
  float softClip = 0.0f;
  float limiting = 0.0f;
  float gateReleaseInUse = 0.0f;
  float compReleaseInUse = 0.0f;
  float limReleaseInUse = 0.0f;
  float gateThreshold = 0.0f;
  float gateThresholdNormalised = 0.0f;
};

// The dynamics editor's host: the toolkit's, and the readouts beside it.
class DynamicsEditorHost : public EditorHost {
 public:
  // Fills every field. The editor calls it once per idle tick; afterwards the
  // processing may report anew.
  virtual void readouts(DynamicsReadouts& out) = 0;
};
