/*
 * Opens a plug-in's editor in a host window, keeps it idling, with a demo signal playing if
 * wanted, and can save its picture as a PNG. renderEditor() makes a temporary EditorJob whose
 * run() takes the steps in order, stopping at the first failure. Its destructor undoes whatever
 * had been set up by then, guided by the window pointer and two flags. Settings and activation
 * come before the window, and the editor is opened before its size is asked for.
 */
#include "EditorCommand.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "DemoSignal.h"
#include "PluginHost.h"
#include "PngFile.h"
#include "platform/HostWindow.h"
#include "shell/Opcodes.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr std::int32_t kBlockFrames = 512;
// 44100 / 20 = 2205 frames, which is 50 ms of sound and must stay in step with kTickTime. play()
// splits them into four blocks of 512 and one of 157.
constexpr std::int32_t kFramesPerTick = kSampleRate / 20;
constexpr std::chrono::milliseconds kTickTime{50};
// The host's window before the editor tells its size.
constexpr int kFirstWidth = 320;
constexpr int kFirstHeight = 240;

// Holds references to the caller's options, report and error, so it must not outlive them.
class EditorJob {
 public:
  EditorJob(const EditorOptions& options, EditorReport& report, std::string& error)
      : o_(options), r_(report), error_(error) {}
  // Tears down in reverse: the editor closes while its parent window still exists, then the window
  // goes, then processing stops. host_ is a member and is destroyed only after this body, so these
  // calls still reach the plug-in.
  ~EditorJob() {
    if (editorOpen_) host_.dispatch(kOpEditorClose);
    host_.setEditorWindow(nullptr);
    if (window_) platform::closeHostWindow(window_);
    if (active_) host_.dispatch(kOpSetActive, 0, 0);
  }

  bool run() {
    if (o_.ticks < 0) return fail("the number of idle calls cannot be negative");
    if (!host_.load(o_.plugin, error_)) return false;
    if (!(host_.flags() & kFlagHasEditor)) return fail("the plug-in has no editor (descriptor flag 0x01)");
    if (!applySettings(host_, o_.settings, r_.applied, error_)) return false;
    // Text entry sets a value and nothing else; the editor learns of it, as of
    // every change, when the host then sets it as its automation does.
    for (const auto& setting : o_.settings.settings) {
      const std::int32_t index = host_.findParameter(setting.first);
      host_.setParameter(index, host_.getParameter(index));
    }
    host_.dispatch(kOpSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
    host_.dispatch(kOpSetBlockSize, 0, kBlockFrames);
    host_.dispatch(kOpSetActive, 0, 1);
    // Noted at once so that every later failure path switches processing off again.
    active_ = true;

    // Hosts open the editor first and then ask for its size: a plug-in may
    // know it only once its window exists.
    const std::string title = host_.text(kOpGetVendorName);
    window_ = o_.window ? platform::openScreenHostWindow(title.c_str(), kFirstWidth, kFirstHeight, error_)
                        : platform::openHostWindow(title.c_str(), kFirstWidth, kFirstHeight, error_);
    if (!window_) return false;
    host_.setEditorWindow(window_);
    editorOpen_ = host_.dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window_)) != 0;
    if (!editorOpen_) return fail("the plug-in did not open its editor (opcode 14 answered 0)");
    // The factor 1 is never requested, so a plug-in that does not know the request still works at
    // normal size. It is sent before the size is read, because the size depends on it.
    if (o_.scale != 1.0 &&
        host_.dispatch(kOpReserved50, kEditorScaleRequest, 0, nullptr, static_cast<float>(o_.scale)) != 1)
      return fail("the plug-in does not draw its editor at the factor " + std::to_string(o_.scale) + " (opcode 50)");
    EditorRect* rect = nullptr;
    if (host_.dispatch(kOpEditorGetRect, 0, 0, &rect) == 0 || !rect)
      return fail("the plug-in does not tell the size of its editor (opcode 13)");
    // The rectangle need not start at zero; only the differences matter.
    r_.width = rect->right - rect->left;
    r_.height = rect->bottom - rect->top;
    if (r_.width <= 0 || r_.height <= 0)
      return fail("the plug-in gives its editor the size " + std::to_string(r_.width) + " x " +
                  std::to_string(r_.height));
    if (!platform::resizeHostWindow(window_, r_.width, r_.height))
      return fail("cannot give the host's window the editor's size");

    DemoSignal signal(kSampleRate, 2);
    auto next = std::chrono::steady_clock::now();
    // With untilClosed the tick limit is ignored and only the closing of an on-screen window ends
    // the loop, so untilClosed requires window.
    for (std::int32_t tick = 0; o_.untilClosed || tick < o_.ticks; ++tick) {
      if (o_.window && platform::hostWindowClosed(window_)) break;
      if (o_.play) play(signal, kFramesPerTick);
      host_.dispatch(kOpEditorIdle);
      platform::pumpHostMessages();
      ++r_.ticks;
      if (o_.window) {
        // The deadline advances by a fixed step, so time spent on audio and drawing does not add
        // up as drift. Without an on-screen window nothing waits: 40 ticks play two seconds of
        // signal as fast as they can be processed.
        next += kTickTime;
        std::this_thread::sleep_until(next);
      }
    }
    // Handles messages that the last idle call may have queued, before the picture is taken.
    platform::pumpHostMessages();
    if (o_.png.empty()) return true;

    // Widened before multiplying, so the product is not computed in 32 bits.
    std::vector<std::uint32_t> pixels(std::size_t(r_.width) * r_.height);
    r_.fromScreen = o_.window && !platform::hostWindowClosed(window_) &&
                    platform::readHostWindowPixels(window_, pixels.data(), std::int64_t(pixels.size()));
    // Reached for off-screen windows, and when the window was closed or its pixels could not be
    // read. The plug-in is told the buffer's size in pixels, not bytes.
    if (!r_.fromScreen &&
        host_.dispatch(kOpReserved50, kEditorPictureRequest, static_cast<XfpWord>(pixels.size()), pixels.data()) != 1)
      return fail("the plug-in does not hand out its editor's picture (opcode 50)");
    return writePngFile(o_.png, r_.width, r_.height, pixels.data(), error_);
  }

 private:
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }

  // The next frames of the signal through the plug-in, in host blocks; the
  // output goes nowhere.
  void play(DemoSignal& signal, std::int32_t frames) {
    std::vector<float> interleaved(std::size_t(kBlockFrames) * 2);
    std::vector<float> in0(kBlockFrames), in1(kBlockFrames), out0(kBlockFrames), out1(kBlockFrames);
    float* inputs[2] = {in0.data(), in1.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    EffectDescriptor& effect = *host_.descriptor();
    const bool replacing = (host_.flags() & kFlagBit4) != 0;
    for (std::int32_t done = 0; done < frames;) {
      const std::int32_t n = std::min(kBlockFrames, frames - done);
      signal.render(interleaved.data(), n);
      for (std::int32_t i = 0; i < n; ++i) {
        in0[i] = interleaved[2 * i];
        in1[i] = interleaved[2 * i + 1];
      }
      // Cleared for every block, since an accumulating plug-in adds to what is there and would
      // otherwise pile onto the previous block.
      std::fill(out0.begin(), out0.end(), 0.0f);
      std::fill(out1.begin(), out1.end(), 0.0f);
      if (replacing)
        effect.processOverwriting(&effect, inputs, outputs, n);
      else
        effect.processAccumulating(&effect, inputs, outputs, n);
      done += n;
    }
  }

  const EditorOptions& o_;
  EditorReport& r_;
  std::string& error_;
  PluginHost host_;
  platform::HostWindow* window_ = nullptr;
  bool editorOpen_ = false;
  bool active_ = false;
};

}  // namespace

bool renderEditor(const EditorOptions& options, EditorReport& report, std::string& error) {
  // The temporary lives until the end of this statement, so the editor and window are gone before
  // the caller sees the answer.
  return EditorJob(options, report, error).run();
}
