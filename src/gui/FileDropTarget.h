#pragma once

#include <cstdint>

#include "platform/Drop.h"

class RootFrame;

// The frame window's drop target: accepts text and file lists dragged from
// other applications and offers a drop to the frame (RootFrame::handleDrop).
// Text is asked for first, then the file list; dropped shortcuts (".lnk") are
// offered as the short path of their target. Reference counted by the system:
// it starts with no reference and deletes itself when the last one goes.
class FileDropTarget : public platform::DropTarget {
 public:
  // Kinds of a drop as RootFrame::handleDrop receives them.
  static constexpr std::int32_t kDropFiles = 0;
  static constexpr std::int32_t kDropText = 1;
  // File names are read into buffers of this size, terminator included.
  static constexpr int kNameBufferSize = 1024;
  static constexpr std::uint32_t kShortcutTimeout = 500;

  explicit FileDropTarget(RootFrame* frame);

  platform::ResultCode queryInterface(platform::InterfaceKind kind, void** object) override;
  std::uint32_t addRef() override;
  std::uint32_t release() override;
  platform::ResultCode dragEnter(platform::DropData data, std::uint32_t keyState, platform::PixelPoint point,
                                 std::uint32_t* effect) override;
  platform::ResultCode dragOver(std::uint32_t keyState, platform::PixelPoint point,
                                std::uint32_t* effect) override;
  platform::ResultCode dragLeave() override;
  platform::ResultCode drop(platform::DropData data, std::uint32_t keyState, platform::PixelPoint point,
                            std::uint32_t* effect) override;

  std::int32_t refCount() const { return refCount_; }
  bool accepting() const { return accepting_; }
  RootFrame* frame() const { return frame_; }

  // Replaces a name ending in ".lnk" (any case) by its shortcut's target when
  // it can be resolved; name is a buffer of kNameBufferSize.
  static void resolveIfShortcut(char* name);

 protected:
  ~FileDropTarget() override;

 private:
  // Whether a view took the data.
  bool dropText(const platform::DropMedium& medium);
  bool dropFiles(const platform::DropMedium& medium);

  std::int32_t refCount_ = 0;
  bool accepting_ = false;
  RootFrame* frame_;
};
