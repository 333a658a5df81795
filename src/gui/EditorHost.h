#pragma once

#include <cstdint>

// What an editor of the toolkit asks of whatever it edits: the one way from
// the toolkit and the editors to the values, the host and the processing. Each
// binding implements it over its own side (an effect behind the host
// interface, or ports), so the editors know nothing of either.
//
// Values go in and out normalised (0..1) unless a name says otherwise; ids are
// the editor's parameters. Nothing here is called on the audio thread.
class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // A parameter's value, normalised and in its own units.
  virtual float normalised(std::int32_t id) const = 0;
  virtual float value(std::int32_t id) const = 0;

  // A change the person made: set, and the host told of it.
  virtual void performEdit(std::int32_t id, float normalised) = 0;
  // The same for a value in the parameter's own units, which the host hears
  // of normalised and on its step.
  virtual void performEditInUnits(std::int32_t id, float value) = 0;
  // A change the person made that the host is not told of.
  virtual void setUntold(std::int32_t id, float normalised) = 0;
  // A value the editor derives from others (the power from the stages, a
  // release given back when its automatic mode goes off): set as it is, with
  // nothing following from it and the host not told.
  virtual void keepInLine(std::int32_t id, float normalised) = 0;

  // The begin and end of an edit by the mouse; whether the host took it.
  virtual bool beginEdit(std::int32_t id) = 0;
  virtual bool endEdit(std::int32_t id) = 0;

  // Called while a drag holds the message loop, so the host stays alive.
  virtual void keepAlive() = 0;

  // Asks the host to give the editor's window this size in device pixels,
  // after the editor changed its scale; whether the host did.
  virtual bool resizeWindow(std::int32_t width, std::int32_t height) = 0;
};
