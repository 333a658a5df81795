/*
 * Handles a press on a stepped fader. handleMouseDown gives the drag loop a mapping that refers to
 * the fader's own value, so each dragTo call writes the new position straight into it.
 */
#include "editor/StepFader.h"

#include "gui/DragTracking.h"

namespace {

// The pointer's coordinate along the track becomes the handle's leading edge.
class StepMapping : public DragMapping {
 public:
  // Keeps references, so it must not outlive the fader.
  StepMapping(const LinearFader& fader, float& position) : fader_(fader), position_(position) {}

  void beginDrag(const Point&, int) override {}

  void dragTo(const Point& pointer, int) override {
    const std::int32_t c = fader_.horizontal() ? pointer.x : pointer.y;
    // On a track from 10 to 110, a pointer at 60 gives 0.5 before dragPosition is applied.
    position_ = fader_.dragPosition(float(c - fader_.minPos()) / float(fader_.maxPos() - fader_.minPos()));
  }

 private:
  const LinearFader& fader_;
  float& position_;
};

}  // namespace

StepFader::StepFader(const Rect& bounds, ControlListener* listener, std::int32_t tag,
                     ImageResource* handleImage, ImageResource* trackImage, const Point& trackOffset,
                     std::int32_t style, std::int32_t steps)
    : LinearFader(bounds, listener, tag, handleImage, trackImage, trackOffset, style, steps, 0, 0) {}

StepFader::~StepFader() = default;

void StepFader::handleMouseDown(Canvas* canvas, Point* where) {
  if (!where || !bounds_.contains(*where)) return;
  StepMapping mapping(*this, value_);
  trackPlainDrag(*this, canvas, *where, mapping);
}
