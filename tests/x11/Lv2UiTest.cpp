// The LV2 editor as an LV2 host loads it: found through lilv in the installed
// bundle, the UI library's descriptor, an X window of the host's as its parent, ports found through the host's port map
// (laid out here unlike the parameter order, as any plug-in's may be), port
// events in, port writes and touch gestures out.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Person.h"
#include "ScreenTest.h"
#include "Settings.h"
#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"

namespace {

using namespace screen_test;

// The parameters' names, by id: the plug-in's port symbols.
const char* const kSymbols[] = {"bypass",    "AGOn",       "ALOn",      "COn",      "SCOn",     "LOn",       "AGThresh",
                                "AGAttack",  "AGHold",     "AGRelease", "AGAuto",   "AGMode",   "AGPredict", "AGCalib",
                                "AGLowFreq", "AGHighFreq", "ALMode",    "ALThresh", "CThresh",  "CRatio",    "CAttack",
                                "CRelease",  "CMakeUp",    "CAuto",     "LThresh",  "LRelease", "LAuto",     "onOff",
                                "Limit",     "",           "CVu",       "SoftClip", "AGVu"};
constexpr std::uint32_t kAudioPorts = 4;
constexpr std::uint32_t kParameterIds = sizeof kSymbols / sizeof kSymbols[0];
constexpr std::int32_t kCRelease = 21;
constexpr std::int32_t kCAuto = 23;
// The outputs of the releases the processing chose.
const char* const kInUseSymbols[] = {"AGReleaseNow", "CReleaseNow", "LReleaseNow"};
constexpr std::uint32_t kCompressorReleaseInUse = 1;

// Four audio ports first, then the parameters from the last id to the first,
// then the releases in use.
std::uint32_t portOf(std::int32_t id) { return kAudioPorts + kParameterIds - 1 - std::uint32_t(id); }
std::uint32_t inUsePortOf(std::uint32_t release) { return kAudioPorts + kParameterIds + release; }

// The X11 editor of the plug-in as the installed bundle describes it.
struct BundleUi {
  std::string uri;
  std::string binary;
  std::string bundle;
  std::vector<std::string> required;
  std::vector<std::string> optional;
};

std::string filePath(const LilvNode* uri) {
  char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
  std::string result = path ? path : "";
  lilv_free(path);
  return result;
}

std::vector<std::string> objects(LilvWorld* world, const LilvNode* subject, const char* predicate) {
  std::vector<std::string> result;
  LilvNode* p = lilv_new_uri(world, predicate);
  LilvNodes* nodes = lilv_world_find_nodes(world, subject, p, nullptr);
  LILV_FOREACH(nodes, i, nodes) result.push_back(lilv_node_as_uri(lilv_nodes_get(nodes, i)));
  lilv_nodes_free(nodes);
  lilv_node_free(p);
  return result;
}

BundleUi installedUi() {
  BundleUi found;
  LilvWorld* world = lilv_world_new();
  LilvNode* bundle = lilv_new_file_uri(world, nullptr, HD_LV2_INSTALLED_BUNDLE "/");
  lilv_world_load_bundle(world, bundle);
  LilvNode* uri = lilv_new_uri(world, HD_LV2_URI);
  LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  LilvUIs* uis = plugin ? lilv_plugin_get_uis(plugin) : nullptr;
  LILV_FOREACH(uis, i, uis) {
    const LilvUI* ui = lilv_uis_get(uis, i);
    if (!lilv_ui_is_a(ui, x11)) continue;
    found.uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
    found.binary = filePath(lilv_ui_get_binary_uri(ui));
    found.bundle = filePath(lilv_ui_get_bundle_uri(ui));
    found.required = objects(world, lilv_ui_get_uri(ui), LV2_CORE__requiredFeature);
    found.optional = objects(world, lilv_ui_get_uri(ui), LV2_CORE__optionalFeature);
  }
  lilv_uis_free(uis);
  lilv_node_free(x11);
  lilv_node_free(uri);
  lilv_node_free(bundle);
  lilv_world_free(world);
  return found;
}

bool contains(const std::vector<std::string>& list, const char* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

struct HostEvent {
  enum Kind { kWrite, kGrab, kRelease } kind;
  std::uint32_t port;
  float value;
};

class Lv2Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_ = installedUi();
    ASSERT_FALSE(ui_.binary.empty()) << "no X11 editor of " HD_LV2_URI " in " HD_LV2_INSTALLED_BUNDLE;
    std::string error;
    library_ = platform::openLibrary(ui_.binary.c_str(), error);
    ASSERT_NE(library_, nullptr) << error;
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(platform::findSymbol(library_, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    descriptor_ = entry(0);
    ASSERT_NE(descriptor_, nullptr);
    EXPECT_EQ(descriptor_->URI, ui_.uri);
    EXPECT_EQ(entry(1), nullptr);
    idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle_, nullptr);

    window_ = platform::openScreenHostWindow("lv2 editor test", 420, 418, error);
    ASSERT_NE(window_, nullptr) << error;
    portMap_ = {this, [](LV2UI_Feature_Handle, const char* symbol) {
                  for (std::uint32_t id = 0; id < kParameterIds; ++id)
                    if (*kSymbols[id] && std::strcmp(kSymbols[id], symbol) == 0) return portOf(std::int32_t(id));
                  for (std::uint32_t r = 0; r < 3; ++r)
                    if (std::strcmp(kInUseSymbols[r], symbol) == 0) return inUsePortOf(r);
                  return LV2UI_INVALID_PORT_INDEX;
                }};
    touch_ = {this, [](LV2UI_Feature_Handle h, std::uint32_t port, bool grabbed) {
                static_cast<Lv2Ui*>(h)->events_.push_back({grabbed ? HostEvent::kGrab : HostEvent::kRelease, port, 0});
              }};
    resize_ = {this, [](LV2UI_Feature_Handle h, int width, int height) {
                 static_cast<Lv2Ui*>(h)->size_ = {width, height};
                 return 0;
               }};
    handle_ = instantiate({}, &widget_);
    ASSERT_NE(handle_, nullptr);
    person_ = std::make_unique<Person>(::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(window_))));
    ASSERT_TRUE(idleUntil([&] { return !shown().empty(); }));
  }

  void TearDown() override {
    person_.reset();
    if (handle_) descriptor_->cleanup(handle_);
    if (window_) platform::closeHostWindow(window_);
    if (library_) platform::closeLibrary(library_);
  }

  // An editor given every feature it knows but those left out.
  LV2UI_Handle instantiate(const std::vector<std::string>& leftOut, LV2UI_Widget* widget, bool hole = false,
                           const std::vector<const LV2_Feature*>& extra = {}) {
    const LV2_Feature parent{LV2_UI__parent, platform::hostWindowHandle(window_)};
    const LV2_Feature portMap{LV2_UI__portMap, &portMap_};
    const LV2_Feature touch{LV2_UI__touch, &touch_};
    const LV2_Feature resize{LV2_UI__resize, &resize_};
    // A promise of the host's, to call the idle interface; it carries no data.
    const LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    // A feature without a URI, which a careless host may pass.
    const LV2_Feature nameless{nullptr, nullptr};
    std::vector<const LV2_Feature*> features;
    if (hole) features.push_back(&nameless);
    for (const LV2_Feature* f : {&parent, &portMap, &touch, &resize, &idle})
      if (!contains(leftOut, f->URI)) features.push_back(f);
    features.insert(features.end(), extra.begin(), extra.end());
    features.push_back(nullptr);
    return descriptor_->instantiate(descriptor_, HD_LV2_URI, ui_.bundle.c_str(), &Lv2Ui::write, this, widget,
                                    features.data());
  }

  static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                    const void* buffer) {
    ASSERT_EQ(format, 0u);
    ASSERT_EQ(size, sizeof(float));
    float value;
    std::memcpy(&value, buffer, sizeof value);
    static_cast<Lv2Ui*>(controller)->events_.push_back({HostEvent::kWrite, port, value});
  }

  void send(std::int32_t id, float value) { descriptor_->port_event(handle_, portOf(id), sizeof value, 0, &value); }

  void idleOnce() {
    EXPECT_EQ(idle_->idle(handle_), 0);
    platform::pumpHostMessages();
  }
  bool idleUntil(const std::function<bool()>& done) {
    return screen_test::idleUntil([&] { idleOnce(); }, done);
  }

  bool perform(std::function<void(Person&)> gesture, const std::function<bool()>& until) {
    return person_->perform(
        std::move(gesture), [&] { idleOnce(); }, until);
  }

  Pixels shown() {
    Pixels pixels(420 * 418);
    if (!platform::readHostWindowPixels(window_, pixels.data(), std::int64_t(pixels.size()))) pixels.clear();
    return pixels;
  }

  // The last value written to the parameter's port; NaN when none was.
  float written(std::int32_t id) const {
    float value = std::numeric_limits<float>::quiet_NaN();
    for (const HostEvent& e : events_)
      if (e.kind == HostEvent::kWrite && e.port == portOf(id)) value = e.value;
    return value;
  }

  // The descriptor binding's editor, headless, with the same values set in
  // the parameters' own units.
  Pixels reference(const PluginSettings& settings) {
    Instance instance;
    std::string error;
    EXPECT_TRUE(instance.open(false, error)) << error;
    AppliedSettings applied;
    EXPECT_TRUE(applySettings(instance.host, settings, applied, error)) << error;
    for (std::int32_t index = 0; index < kParameters; ++index)
      instance.host.setParameter(index, instance.host.getParameter(index));
    for (int tick = 0; tick < 5; ++tick) instance.idle();
    return instance.drawn();
  }

  BundleUi ui_;
  void* library_ = nullptr;
  const LV2UI_Descriptor* descriptor_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
  platform::HostWindow* window_ = nullptr;
  LV2UI_Port_Map portMap_{};
  LV2UI_Touch touch_{};
  LV2UI_Resize resize_{};
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
  std::pair<int, int> size_{0, 0};
  std::vector<HostEvent> events_;
  std::unique_ptr<Person> person_;
};

TEST_F(Lv2Ui, TheEditorIsAChildOfTheHostsWindowAndAsksForItsSize) {
  EXPECT_EQ(size_, (std::pair<int, int>{420, 418}));
  Display* display = platform::x11::openDisplay();
  ASSERT_NE(display, nullptr);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(
      XQueryTree(display, ::Window(reinterpret_cast<std::uintptr_t>(widget_)), &root, &parent, &children, &count));
  if (children) XFree(children);
  XCloseDisplay(display);
  EXPECT_EQ(parent, ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(window_))));
}

// A host that passes the scale factor 2 among its options gets the editor at
// twice the size each way, asked for through the resize feature; one that
// passes a factor beyond 2 gets it at 2, one below 1 at 1.
TEST_F(Lv2Ui, TheEditorOpensAtTheHostsScaleFactor) {
  descriptor_->cleanup(handle_);
  handle_ = nullptr;
  static std::vector<std::string> uris;
  uris.clear();
  LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char* uri) {
                     for (std::size_t i = 0; i < uris.size(); ++i)
                       if (uris[i] == uri) return LV2_URID(i + 1);
                     uris.emplace_back(uri);
                     return LV2_URID(uris.size());
                   }};
  const struct {
    float factor;
    int width, height;
  } cases[] = {{2.0f, 840, 836}, {3.0f, 840, 836}, {0.5f, 420, 418}, {1.5f, 630, 627}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    float factor = c.factor;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map.map(nullptr, LV2_UI__scaleFactor), sizeof(float), map.map(nullptr, LV2_ATOM__Float),
         &factor},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    size_ = {0, 0};
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = instantiate({}, &widget, false, {&optionsFeature, &mapFeature});
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(size_, (std::pair<int, int>{c.width, c.height}));
    Display* display = platform::x11::openDisplay();
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    EXPECT_TRUE(XGetWindowAttributes(display, ::Window(reinterpret_cast<std::uintptr_t>(widget)), &attributes));
    XCloseDisplay(display);
    EXPECT_EQ(attributes.width, c.width);
    EXPECT_EQ(attributes.height, c.height);
    descriptor_->cleanup(handle);
  }
  EXPECT_TRUE(contains(ui_.optional, LV2_OPTIONS__options));
}

// A size picked from the editor's menu is asked of the host through the
// resize feature. The choice goes to a scratch settings folder, which is
// forgotten again so that the other tests open at the host's size.
TEST_F(Lv2Ui, ASizePickedFromTheMenuIsAskedOfTheHost) {
  const std::string config = (std::filesystem::current_path() / "lv2-size-menu").string();
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = previous ? previous : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const ::Window host = ::Window(reinterpret_cast<std::uintptr_t>(platform::hostWindowHandle(window_)));
  size_ = {0, 0};
  int offered = 0;
  const bool reached = perform([&](Person& p) { offered = pickTwoHundredPercent(p, host); },
                               [&] { return size_ == std::pair<int, int>{840, 836}; });
  if (previous)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);
  EXPECT_GT(offered, 0) << "no menu on the screen";
  EXPECT_TRUE(reached) << "the host was asked for " << size_.first << " x " << size_.second;
}

// What the description requires the editor cannot do without; what it lists as
// optional it can.
TEST_F(Lv2Ui, TheDescriptionRequiresJustTheFeaturesTheEditorCannotDoWithout) {
  EXPECT_TRUE(contains(ui_.required, LV2_UI__idleInterface)) << "the editor moves only in its idle calls";
  const struct {
    const char* feature;
    bool needed;
  } cases[] = {{LV2_UI__parent, true}, {LV2_UI__portMap, true}, {LV2_UI__touch, false}, {LV2_UI__resize, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(contains(ui_.required, c.feature), c.needed) << c.feature;
    EXPECT_EQ(contains(ui_.optional, c.feature), !c.needed) << c.feature;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = instantiate({c.feature}, &widget);
    EXPECT_EQ(handle != nullptr, !c.needed) << c.feature;
    if (handle) descriptor_->cleanup(handle);
  }
}

// Port events in the parameters' units set the editor exactly as the same
// values set through the descriptor binding do, meters included.
TEST_F(Lv2Ui, PortEventsShowWhatTheSameValuesShowInTheOtherBinding) {
  PluginSettings settings;
  settings.settings = {{"onOff", "1"}, {"COn", "1"}, {"CThresh", "-30"}, {"CRatio", "4"}, {"LThresh", "-6"}};
  for (const auto& s : settings.settings)
    for (std::int32_t id = 0; id < kParameters; ++id)
      if (s.first == kSymbols[id]) send(id, std::stof(s.second));
  const Pixels expected = reference(settings);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(idleUntil([&] { return shown() == expected; }));
  EXPECT_TRUE(events_.empty()) << "the host's own values went back to it";

  // The meters follow their output ports.
  const Pixels before = shown();
  send(30, -12.0f);
  EXPECT_TRUE(idleUntil([&] { return shown() != before; })) << "the gain reduction did not show";
}

// The release the processing chose shows on the knob as the other binding shows
// it, and is not the person's to write back; with the automatic release off
// the knob shows the person's value again.
TEST_F(Lv2Ui, TheReleaseInUseShowsWhileTheProcessingChoosesIt) {
  PluginSettings chosen;
  chosen.settings = {{"CRelease", "300"}};
  const Pixels showingChoice = reference(chosen);
  PluginSettings manual;
  manual.settings = {{"CAuto", "0"}};
  const Pixels showingPersons = reference(manual);

  const float inUse = 300.0f;
  descriptor_->port_event(handle_, inUsePortOf(kCompressorReleaseInUse), sizeof inUse, 0, &inUse);
  EXPECT_TRUE(idleUntil([&] { return shown() == showingChoice; }));
  send(kCAuto, 0.0f);
  EXPECT_TRUE(idleUntil([&] { return shown() == showingPersons; }));
  // Once the switch is off, the processing's choice no longer shows.
  descriptor_->port_event(handle_, inUsePortOf(kCompressorReleaseInUse), sizeof inUse, 0, &inUse);
  for (int tick = 0; tick < 5; ++tick) idleOnce();
  EXPECT_EQ(shown(), showingPersons);
  EXPECT_TRUE(std::isnan(written(kCRelease))) << written(kCRelease);
}

TEST_F(Lv2Ui, AFeatureWithoutAUriIsPassedOver) {
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle handle = instantiate({}, &widget, true);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(widget, nullptr);
  descriptor_->cleanup(handle);
}

// A stage on while the power is off, in either order, as a host may have them:
// the editor shows them and writes nothing back, idle after idle, nor when it
// closes.
TEST_F(Lv2Ui, TheHostsValuesAreNeverWrittenBack) {
  const std::vector<std::pair<std::int32_t, float>> orders[] = {
      {{kCOn, 1.0f}, {kOnOff, 0.0f}},
      {{kOnOff, 0.0f}, {kCOn, 1.0f}},
      {{kCAuto, 0.0f}, {kCRelease, 400.0f}},
      {{kCRelease, 400.0f}, {kCAuto, 0.0f}}};
  for (const auto& order : orders) {
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = instantiate({}, &widget);
    ASSERT_NE(handle, nullptr);
    for (const auto& p : order) descriptor_->port_event(handle, portOf(p.first), sizeof p.second, 0, &p.second);
    for (int tick = 0; tick < 10; ++tick) EXPECT_EQ(idle_->idle(handle), 0);
    descriptor_->cleanup(handle);
    for (const HostEvent& e : events_) ADD_FAILURE() << "port " << e.port << " written: " << e.value;
    events_.clear();
  }
}

TEST_F(Lv2Ui, AClickIsWrittenToThePortsOfTheParametersItChanges) {
  ASSERT_TRUE(perform([](Person& p) { p.click(kSwitchX, kSwitchY); }, [&] { return written(kCOn) == 1.0f; }));
  EXPECT_EQ(written(kOnOff), 1.0f);
}

// The editor ends a calibration by itself, in an idle tick: that too reaches
// the port, which the processing takes its settings from.
TEST_F(Lv2Ui, TheEndOfACalibrationIsWrittenToItsPort) {
  constexpr std::int32_t kAGOn = 1;
  constexpr std::int32_t kAGCalib = 13;
  send(kAGOn, 1.0f);
  for (int tick = 0; tick < 3; ++tick) idleOnce();
  ASSERT_TRUE(perform([](Person& p) { p.click(23 + 24, 185 + 7); }, [&] { return written(kAGCalib) == 1.0f; }));
  // The count runs 120 idle ticks.
  for (int tick = 0; tick < 130 && written(kAGCalib) != 0.0f; ++tick) idleOnce();
  EXPECT_EQ(written(kAGCalib), 0.0f);
}

TEST_F(Lv2Ui, ADragIsOneGestureBetweenGrabAndRelease) {
  ASSERT_TRUE(perform([](Person& p) { p.drag(kRatioX, kRatioY, 5, -5, 6); },
                      [&] { return !events_.empty() && events_.back().kind == HostEvent::kRelease; }));
  std::vector<HostEvent::Kind> kinds;
  for (const HostEvent& e : events_) {
    EXPECT_EQ(e.port, portOf(kCRatio)) << e.kind << " " << e.value;
    if (kinds.empty() || kinds.back() != e.kind) kinds.push_back(e.kind);
  }
  EXPECT_EQ(kinds, (std::vector<HostEvent::Kind>{HostEvent::kGrab, HostEvent::kWrite, HostEvent::kRelease}));
  EXPECT_GT(written(kCRatio), 2.0f);
}

}  // namespace
