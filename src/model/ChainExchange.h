#pragma once

#include <atomic>
#include <memory>

struct ProcessingStream;

// Hands processing streams between the host's threads and the audio thread
// without a lock. The audio side announces the stream it holds for one process
// call (enter, leave) and never waits; the host side publishes a new stream or
// withholds the current one and, before it frees or touches the stream it took
// away, waits until no process call holds it any more, which takes at most the
// rest of one call.
//
// The announcement and the check that follows it are sequentially consistent,
// as are the host's exchange and its look at the announcement: either the audio
// side sees the new stream and takes that, or the host sees the old one held
// and waits for the call to leave it.
class ChainExchange {
 public:
  ChainExchange() = default;
  ChainExchange(const ChainExchange&) = delete;
  ChainExchange& operator=(const ChainExchange&) = delete;
  // The host processes no more once it closes the instance.
  ~ChainExchange();

  // The audio thread: the stream for this call, or null; held until leave.
  ProcessingStream* enter();
  // Release: the host that sees the stream left also sees what the call did to it.
  void leave() { inUse_.store(nullptr, std::memory_order_release); }

  // Host threads. What the next process call takes; for the host side only.
  ProcessingStream* published() const { return published_.load(std::memory_order_acquire); }
  // Publishes next (null: nothing is processed); the stream it replaces is
  // freed here once no process call holds it.
  void publish(std::unique_ptr<ProcessingStream> next);
  // Takes the published stream away from the audio side and returns it once
  // no process call holds it; null when none was published.
  std::unique_ptr<ProcessingStream> withhold();

 private:
  void waitUntilLeft(const ProcessingStream* stream) const;

  std::atomic<ProcessingStream*> published_{nullptr};
  std::atomic<ProcessingStream*> inUse_{nullptr};

  static_assert(std::atomic<ProcessingStream*>::is_always_lock_free, "streams must be handed over by plain stores");
};

// Holds the stream of one process call for as long as it lives.
class HeldStream {
 public:
  explicit HeldStream(ChainExchange& exchange) : exchange_(exchange), stream_(exchange.enter()) {}
  HeldStream(const HeldStream&) = delete;
  HeldStream& operator=(const HeldStream&) = delete;
  ~HeldStream() { exchange_.leave(); }
  ProcessingStream* get() const { return stream_; }

 private:
  ChainExchange& exchange_;
  ProcessingStream* stream_;
};
