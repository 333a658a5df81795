#pragma once

// Whoever drives a toolkit window from outside (a binding's editor adapter):
// it keeps the window's update requests and runs the update they ask for, and
// hears when the size the window reports changes.
class WindowDriver {
 public:
  // The window wants an update at its next idle.
  virtual void updateRequested() = 0;
  // Called by the window's idle: the update asked for, if any, once.
  virtual void runRequestedUpdate() = 0;
  // The window's reported size changed; called before the host is asked for it.
  virtual void sizeChanged() = 0;

 protected:
  ~WindowDriver() = default;
};
