#include "editor/StepFader.h"

#include "gui/DragTracking.h"

namespace {

// The pointer's coordinate along the track becomes the handle's leading edge.
class StepMapping : public DragMapping {
 public:
  StepMapping(const LinearFader& fader, float& position) : fader_(fader), position_(position) {}

  void beginDrag(const Point&, int) override {}

  void dragTo(const Point& pointer, int) override {
    const std::int32_t c = fader_.horizontal() ? pointer.x : pointer.y;
    const float range = float(fader_.maxPos() - fader_.minPos());
    float t = float(c - fader_.minPos()) / range;
    const std::int32_t steps = fader_.steps();
    // Snapping keeps 0 and 1 where they are and never reverses the order, so a
    // t outside 0..1 ends at the same end whether snapped or not; leaving it out
    // there keeps the integer conversion defined for a pointer far off the track.
    if (steps > 0 && t >= 0.0f && t <= 1.0f)
      t = float(std::int32_t(t * float(steps - 1) + 0.5f)) / float(steps - 1);
    if (!(t >= 0.0f))
      t = 0.0f;
    else if (t > 1.0f)
      t = 1.0f;
    position_ = fader_.inverted() ? 1.0f - t : t;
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
