/*
 * Drives the plug-in from a test in the role of a host. Lv2World loads the one bundle and supplies
 * the URID map feature, and each Lv2Instance is made from a world that must outlive it. Control
 * values live in the instance's own array, which the plug-in reads and writes during a run; audio
 * goes through the caller's vectors, connected afresh for each call in render. Saving and
 * restoring go straight to the plug-in's state interface, with callbacks that keep one block of
 * bytes in memory.
 */
#pragma once

// The plug-in's LV2 bundle loaded through lilv, as an LV2 host loads it, and
// instances of it with every port connected to buffers of their own.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lv2/PortLayout.h"

// The feature struct holds a pointer to this object, so the map has to stay where it was built
// while a plug-in uses it.
class UridMap {
 public:
  UridMap() : map_{this, &UridMap::map} {}
  LV2_URID_Map* feature() { return &map_; }
  LV2_URID id(const char* uri) { return map(this, uri); }

 private:
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<UridMap*>(handle)->ids_;
    // A URI seen before keeps its number, since emplace then inserts nothing. New ones count from
    // 1, because 0 is not a valid URID: the first URI gets 1, the second 2, and the first asked
    // again still 1.
    auto it = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first;
    return it->second;
  }
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_;
};

class Lv2World {
 public:
  Lv2World() : world_(lilv_world_new()) {
    // The slash at the end is required: lilv expects a bundle's URI to name a directory.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, HD_LV2_BUNDLE "/");
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world_, HD_LV2_URI);
    // The plug-in belongs to the world and is not freed separately; it is null if the bundle does
    // not hold the URI.
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
  }
  ~Lv2World() { lilv_world_free(world_); }
  Lv2World(const Lv2World&) = delete;
  Lv2World& operator=(const Lv2World&) = delete;

  LilvWorld* world() const { return world_; }
  const LilvPlugin* plugin() const { return plugin_; }
  UridMap& urids() { return urids_; }
  const LV2_Feature* const* features() { return features_; }

 private:
  LilvWorld* world_;
  const LilvPlugin* plugin_ = nullptr;
  UridMap urids_;
  // Members are initialised in the order declared, so urids_ must stay above this one, and this
  // one above the list that points to it.
  LV2_Feature mapFeature_{LV2_URID__map, urids_.feature()};
  // The null entry ends the list, as LV2 requires.
  const LV2_Feature* features_[2] = {&mapFeature_, nullptr};
};

// One instance, activated, its control inputs at the ports' defaults.
class Lv2Instance {
 public:
  Lv2Instance(Lv2World& world, double rate) : world_(world) {
    instance_ = lilv_plugin_instantiate(world.plugin(), rate, world.features());
    // A refused rate leaves instance_ null: ok() reports it, the destructor then does nothing, and
    // render must not be called.
    if (!instance_) return;
    std::vector<float> minimum(lv2_ports::kPortCount), maximum(lv2_ports::kPortCount);
    lilv_plugin_get_port_ranges_float(world.plugin(), minimum.data(), maximum.data(), controls_);
    // The four audio ports are left out here because their buffers change from call to call;
    // render connects them before each run.
    for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i)
      if (i != lv2_ports::kAudioInLeft && i != lv2_ports::kAudioInLeft + 1 && i != lv2_ports::kAudioOutLeft &&
          i != lv2_ports::kAudioOutLeft + 1)
        lilv_instance_connect_port(instance_, i, &controls_[i]);
    lilv_instance_activate(instance_);
  }
  ~Lv2Instance() {
    if (!instance_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  Lv2Instance(const Lv2Instance&) = delete;
  Lv2Instance& operator=(const Lv2Instance&) = delete;

  bool ok() const { return instance_ != nullptr; }
  // A host's activation after a deactivation.
  void activate() {
    lilv_instance_deactivate(instance_);
    lilv_instance_activate(instance_);
  }
  LilvInstance* instance() const { return instance_; }
  // The reference is to the very float the port is connected to, so a value written here counts
  // from the next run, and an output port is read the same way after one.
  float& control(std::uint32_t port) { return controls_[port]; }
  float& control(const char* symbol) {
    for (std::uint32_t i = 0; i < lv2_ports::kPortCount; ++i)
      if (std::string(lv2_ports::port(i).symbol) == symbol) return controls_[i];
    // An unknown symbol ends up at this float, which is connected to no port: writing it changes
    // nothing in the plug-in.
    static float nowhere;
    return nowhere;
  }

  // Runs a stereo signal through in calls of at most block frames; left and
  // right are replaced by the output.
  void render(std::vector<float>& left, std::vector<float>& right, std::size_t block) {
    // The last call takes what is left: 4096 frames in blocks of 333 make twelve full calls and
    // one of 100. right must be at least as long as left, and block must not be 0.
    for (std::size_t at = 0; at < left.size(); at += block) {
      const std::size_t n = std::min(block, left.size() - at);
      lilv_instance_connect_port(instance_, lv2_ports::kAudioInLeft, &left[at]);
      lilv_instance_connect_port(instance_, lv2_ports::kAudioInLeft + 1, &right[at]);
      // Input and output share a buffer, so the plug-in is run in place.
      lilv_instance_connect_port(instance_, lv2_ports::kAudioOutLeft, &left[at]);
      lilv_instance_connect_port(instance_, lv2_ports::kAudioOutLeft + 1, &right[at]);
      lilv_instance_run(instance_, static_cast<uint32_t>(n));
    }
  }

  // The state interface, called directly: the saved block's bytes, and a
  // restore from given bytes.
  std::vector<unsigned char> savedBlock() {
    // The type comes from the same map the plug-in was given, so equal URIs compare as equal
    // numbers. Without a state interface the result is empty.
    Saved saved{world_.urids().id(LV2_ATOM__Chunk), {}};
    const auto* state = stateInterface();
    if (state) state->save(lilv_instance_get_handle(instance_), storeProperty, &saved, LV2_STATE_IS_POD, nullptr);
    return saved.bytes;
  }
  LV2_State_Status restoreBlock(const std::vector<unsigned char>& bytes) {
    // The copy lives until restore returns, which keeps the pointer handed out by retrieveProperty
    // valid for the whole call.
    Saved saved{world_.urids().id(LV2_ATOM__Chunk), bytes};
    const auto* state = stateInterface();
    if (!state) return LV2_STATE_ERR_UNKNOWN;
    return state->restore(lilv_instance_get_handle(instance_), retrieveProperty, &saved, 0, nullptr);
  }

 private:
  struct Saved {
    LV2_URID chunk;
    std::vector<unsigned char> bytes;
  };
  const LV2_State_Interface* stateInterface() const {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
  }
  static LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t, const void* value, size_t size,
                                        uint32_t type, uint32_t) {
    auto* saved = static_cast<Saved*>(handle);
    if (type != saved->chunk) return LV2_STATE_ERR_BAD_TYPE;
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Replaces what was there, so of several stored chunks the last would remain.
    saved->bytes.assign(bytes, bytes + size);
    return LV2_STATE_SUCCESS;
  }
  // The key is not looked at: whichever property the plug-in asks for, it gets the block.
  static const void* retrieveProperty(LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type,
                                      uint32_t* flags) {
    auto* saved = static_cast<Saved*>(handle);
    *size = saved->bytes.size();
    *type = saved->chunk;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return saved->bytes.data();
  }

  Lv2World& world_;
  LilvInstance* instance_ = nullptr;
  // Ports point into this array, which is why an instance cannot be copied.
  float controls_[lv2_ports::kPortCount] = {};
};
