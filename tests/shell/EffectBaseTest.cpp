/*
 * Tests the effect base class from both sides. Requests from the host go through dispatch or the
 * descriptor's function pointers into small subclasses that record what reached them; requests to
 * the host go out through recordingHost, which logs each call and gives back hostAnswer. The log
 * and the answer are globals, so the tests run on a fixture that resets both first. An editor
 * handed to registerEditor belongs to the effect, and an instance closed through its descriptor is
 * freed there, so such an instance must come from the heap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "shell/EditorCore.h"
#include "shell/EffectBase.h"
#include "shell/Opcodes.h"

namespace {

// ptr is kept as an address only, so tests compare which pointer was passed and not what it held.
struct HostCall {
  EffectDescriptor* effect;
  std::int32_t opcode;
  std::int32_t index;
  XfpWord value;
  void* ptr;
  float opt;
};

std::vector<HostCall> hostCalls;
XfpWord hostAnswer = 0;

XfpWord XFP_CALL recordingHost(EffectDescriptor* effect, std::int32_t opcode, std::int32_t index,
                               XfpWord value, void* ptr, float opt) {
  hostCalls.push_back({effect, opcode, index, value, ptr, opt});
  return hostAnswer;
}

// Keeps every base default and records what the dispatcher reaches.
class ProbeEffect : public EffectBase {
 public:
  explicit ProbeEffect(HostCallback host = nullptr) : EffectBase(host, 10, 29) {}
  void processAccumulating(float**, float**, std::int32_t) override {}
  void setParameter(std::int32_t index, float value) override {
    lastIndex = index;
    lastValue = value;
  }
  float meterLevel() override { return meter; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }

  std::int32_t lastIndex = -1;
  float lastValue = 0.0f;
  float meter = 0.0f;
  int suspends = 0;
  int resumes = 0;
};

// Answers 7 and mode + 100, which the base editor does not give, to show that the dispatcher
// returns the editor's own result. keyUp stays at the base's -1.
class RecordingEditor : public EditorCore {
 public:
  explicit RecordingEditor(EffectBase* effect) : EditorCore(effect) {}
  std::int32_t keyDown(KeyRecord& key) override {
    last = key;
    return 7;
  }
  std::int32_t setRotaryMode(std::int32_t mode) override { return mode + 100; }
  KeyRecord last{};
};

class EffectBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostCalls.clear();
    hostAnswer = 0;
  }
};

TEST_F(EffectBaseTest, ConstructorPresetsTheDescriptor) {
  ProbeEffect effect;
  const EffectDescriptor& d = *effect.descriptor();
  EXPECT_EQ(d.magic, 0x58667050);
  EXPECT_EQ(d.uniqueId, 0x4E6F4566);
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.programCount, 10);
  EXPECT_EQ(d.parameterCount, 29);
  EXPECT_EQ(d.inputCount, 1);
  EXPECT_EQ(d.outputCount, 2);
  EXPECT_EQ(d.flags, 0);
  EXPECT_EQ(d.initialDelay, 0);
  EXPECT_EQ(d.float60, 1.0f);
  EXPECT_EQ(d.object, &effect);
  EXPECT_EQ(d.host, nullptr);
  for (char c : d.reserved84) EXPECT_EQ(c, 0);
  // Defaults that hold until the host sends its own stream settings.
  EXPECT_EQ(effect.sampleRate(), 44100.0f);
  EXPECT_EQ(effect.blockSize(), 1024);
}

TEST_F(EffectBaseTest, FixedAnswersOfTheDispatcher) {
  ProbeEffect effect;
  // No editor is registered, so the editor opcodes give 0. The opcodes 100 and -1 also give 0, and
  // kOpIsAutomatable answers 1 without checking the index, as -3 shows.
  const struct {
    std::int32_t opcode;
    std::int32_t index;
    XfpWord value;
    XfpWord result;
  } cases[] = {
      {kOpIdentify, 0, 0, 0x4E764566}, {kOpGetInterfaceVersion, 0, 0, 2200},
      {kOpGetCategory, 0, 0, 0},       {kOpIsAutomatable, 5, 0, 1},
      {kOpIsAutomatable, -3, 0, 1},    {kOpReserved63, 0, 0, -1},
      {100, 0, 0, 0},                  {-1, 0, 0, 0},
      {kOpGetProgramCategories, 0, 0, 1}, {kOpReserved31, 0, 1, 1},
      {kOpReserved32, 0, 0, 1},        {kOpKeyboardNotNeeded, 0, 0, 1},
      {kOpSetParameterText, 0, 0, 0},  {kOpGetVendorName, 0, 0, 0},
      {kOpQueryCapability, 0, 0, 0},   {kOpReserved16, 0, 0, 0},
      {kOpEditorGetRect, 0, 0, 0},     {kOpEditorOpen, 0, 0, 0},
      {kOpEditorKeyDown, 65, 65, 0},   {kOpEditorKnobMode, 0, 2, 0},
      {kOpSaveChunk, 0, 0, 0},         {kOpReserved25, 0, 0, 0},
  };
  char scratch[64] = {};
  for (const auto& c : cases) {
    // The capability query takes a name in ptr, while other opcodes may write text there, so those
    // get the writable buffer.
    void* ptr = c.opcode == kOpQueryCapability ? static_cast<void*>(const_cast<char*>("offline"))
                                               : static_cast<void*>(scratch);
    EXPECT_EQ(effect.dispatch(c.opcode, c.index, c.value, ptr, 0.0f), c.result) << "opcode " << c.opcode;
  }
  EXPECT_TRUE(hostCalls.empty());
}

TEST_F(EffectBaseTest, SetProgramIgnoresNumbersOutsideTheBank) {
  ProbeEffect effect;
  // The number is passed in value, not index. With ten programs, 0 to 9 are accepted: 10 and -1
  // leave program 4 in place, and 9 shows that the upper edge still works.
  effect.dispatch(kOpSetProgram, 0, 4, nullptr, 0.0f);
  EXPECT_EQ(effect.dispatch(kOpGetProgram, 0, 0, nullptr, 0.0f), 4);
  effect.dispatch(kOpSetProgram, 0, 10, nullptr, 0.0f);
  effect.dispatch(kOpSetProgram, 0, -1, nullptr, 0.0f);
  EXPECT_EQ(effect.currentProgram(), 4);
  effect.dispatch(kOpSetProgram, 0, 9, nullptr, 0.0f);
  EXPECT_EQ(effect.currentProgram(), 9);
}

TEST_F(EffectBaseTest, StreamSettingsAndActivation) {
  ProbeEffect effect;
  // The rate travels in opt and the block size in value, so the combined opcode can carry both in
  // one call.
  effect.dispatch(kOpSetSampleRate, 0, 0, nullptr, 96000.0f);
  effect.dispatch(kOpSetBlockSize, 0, 256, nullptr, 0.0f);
  EXPECT_EQ(effect.sampleRate(), 96000.0f);
  EXPECT_EQ(effect.blockSize(), 256);
  EXPECT_EQ(effect.dispatch(kOpSetBlockSizeAndRate, 0, 64, nullptr, 22050.0f), 1);
  EXPECT_EQ(effect.sampleRate(), 22050.0f);
  EXPECT_EQ(effect.blockSize(), 64);
  // Value 1 reaches resume() and 0 reaches suspend().
  effect.dispatch(kOpSetActive, 0, 1, nullptr, 0.0f);
  effect.dispatch(kOpSetActive, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(effect.resumes, 1);
  EXPECT_EQ(effect.suspends, 1);
}

TEST_F(EffectBaseTest, MeterLevelIsScaledAndTruncated) {
  ProbeEffect effect;
  effect.meter = 0.5f;
  // 0.5 * 32767 is 16383.5 and loses its fraction; a scale of 32768 would give 16384.
  EXPECT_EQ(effect.dispatch(kOpGetMeterLevel, 0, 0, nullptr, 0.0f), 16383);
  effect.meter = -0.25f;
  // -0.25 * 32767 is -8191.75. Truncation goes toward zero, where rounding down would give -8192.
  EXPECT_EQ(effect.dispatch(kOpGetMeterLevel, 0, 0, nullptr, 0.0f), -8191);
}

TEST_F(EffectBaseTest, TextQueriesOfTheBaseAnswerEmptyText) {
  ProbeEffect effect;
  for (std::int32_t op : {kOpGetProgramName, kOpGetParameterLabel, kOpGetParameterDisplay,
                          kOpGetParameterName}) {
    char text[16];
    // Filled with non-zero bytes so that the terminator can only come from the call.
    std::memset(text, 'x', sizeof text);
    effect.dispatch(op, 3, 0, text, 0.0f);
    EXPECT_EQ(text[0], '\0') << "opcode " << op;
  }
}

// With no callback these requests fall back to fixed answers: version 1, pins connected, no delay,
// edits refused. A parameter change still reaches the effect itself.
TEST_F(EffectBaseTest, HostRequestsWithoutCallback) {
  ProbeEffect effect;
  EXPECT_EQ(effect.hostVersion(), 1);
  EXPECT_TRUE(effect.hostInputConnected(0));
  EXPECT_TRUE(effect.hostOutputConnected(1));
  EXPECT_EQ(effect.hostOutputDelay(), 0);
  EXPECT_FALSE(effect.hostBeginEdit(3));
  EXPECT_FALSE(effect.hostEndEdit(3));
  EXPECT_EQ(effect.hostVendorMessage(0, 1, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.hostRequest7(1), nullptr);
  effect.setParameterAndNotify(2, 0.25f);
  EXPECT_EQ(effect.lastIndex, 2);
  EXPECT_EQ(effect.lastValue, 0.25f);
}

TEST_F(EffectBaseTest, HostRequestsPassTheirArguments) {
  ProbeEffect effect(recordingHost);
  hostAnswer = 0;
  EXPECT_EQ(effect.hostVersion(), 1);  // 0 from the host still counts as version 1
  // The pin query is inverted: 0 from the host means connected, so the 1 set next makes
  // hostOutputConnected false. The value argument tells the direction, 0 for an input and 1 for an
  // output.
  EXPECT_TRUE(effect.hostInputConnected(1));
  hostAnswer = 1;
  EXPECT_FALSE(effect.hostOutputConnected(0));
  EXPECT_TRUE(effect.hostBeginEdit(5));
  EXPECT_TRUE(effect.hostEndEdit(6));
  hostAnswer = 512;
  EXPECT_EQ(effect.hostOutputDelay(), 512);
  char message[] = "hello";
  effect.hostVendorMessage(0, 1, message, 0.0f);
  effect.setParameterAndNotify(7, 0.75f);
  effect.hostIdle();
  // Has no entry in the expected list: with this argument the request does not reach the host.
  EXPECT_FALSE(effect.hostRequest45(nullptr));

  const struct {
    std::int32_t opcode;
    std::int32_t index;
    XfpWord value;
    void* ptr;
    float opt;
  } expected[] = {{kHostVersion, 0, 0, nullptr, 0.0f},   {kHostPinQuery, 1, 0, nullptr, 0.0f},
                  {kHostPinQuery, 0, 1, nullptr, 0.0f},  {kHostBeginEdit, 5, 0, nullptr, 0.0f},
                  {kHostEndEdit, 6, 0, nullptr, 0.0f},   {kHostOutputDelay, 0, 0, nullptr, 0.0f},
                  {kHostVendorMessage, 0, 1, message, 0.0f},
                  {kHostParameterChanged, 7, 0, nullptr, 0.75f}, {kHostIdle, 0, 0, nullptr, 0.0f}};
  // Stops here on a mismatch, since the loop indexes expected by the length of hostCalls.
  ASSERT_EQ(hostCalls.size(), std::size(expected));
  for (std::size_t i = 0; i < hostCalls.size(); ++i) {
    EXPECT_EQ(hostCalls[i].effect, effect.descriptor()) << i;
    EXPECT_EQ(hostCalls[i].opcode, expected[i].opcode) << i;
    EXPECT_EQ(hostCalls[i].index, expected[i].index) << i;
    EXPECT_EQ(hostCalls[i].value, expected[i].value) << i;
    EXPECT_EQ(hostCalls[i].ptr, expected[i].ptr) << i;
    EXPECT_EQ(hostCalls[i].opt, expected[i].opt) << i;
  }
}

TEST_F(EffectBaseTest, HostSampleRateAsksThenAnswersTheStoredRate) {
  ProbeEffect effect(recordingHost);
  effect.setSampleRate(48000.0f);
  // The host is asked, but its answer of 0 is not what comes back: the caller gets the stored
  // 48000, and 1024 for the block size.
  EXPECT_EQ(effect.hostSampleRate(), 48000.0f);
  EXPECT_EQ(effect.hostBlockSize(), 1024);
  ASSERT_EQ(hostCalls.size(), 2u);
  EXPECT_EQ(hostCalls[0].opcode, 16);
  EXPECT_EQ(hostCalls[1].opcode, 17);
}

TEST_F(EffectBaseTest, FlagSettersAndCategory) {
  ProbeEffect effect;
  // Bits 2 to 5 are 4 + 8 + 16 + 32 = 0x3C; clearing bit 3 takes away 8 and leaves 0x34.
  effect.setFlagBit2(true);
  effect.setFlagBit3(true);
  effect.setFlagBit4(true);
  effect.setFlagBit5(true);
  EXPECT_EQ(effect.descriptor()->flags, 0x3C);
  effect.setFlagBit3(false);
  EXPECT_EQ(effect.descriptor()->flags, 0x34);
  EXPECT_EQ(effect.category(), 0);
  // The category follows from this flag: 0 before it is set, 2 after.
  effect.setFlagBit8(true);
  EXPECT_EQ(effect.category(), 2);
  EXPECT_EQ(effect.dispatch(kOpGetCategory, 0, 0, nullptr, 0.0f), 2);
  effect.setLatencyFrames(512);
  EXPECT_EQ(effect.descriptor()->initialDelay, 512);
}

TEST_F(EffectBaseTest, EditorOpcodesReachARegisteredEditor) {
  ProbeEffect effect;
  auto* editor = new RecordingEditor(&effect);
  effect.registerEditor(editor);  // owned by the effect from here on
  EXPECT_EQ(effect.descriptor()->flags & kFlagHasEditor, kFlagHasEditor);
  EXPECT_EQ(effect.editor(), editor);

  // The character comes from index, the virtual key from the low byte of value (0x1234 gives 0x34)
  // and the modifiers from opt: 265 is 0x109, so 9 remains.
  EXPECT_EQ(effect.dispatch(kOpEditorKeyDown, 'a', 0x1234, nullptr, 265.9f), 7);
  EXPECT_EQ(editor->last.character, 'a');
  EXPECT_EQ(editor->last.virtualKey, 0x34);
  EXPECT_EQ(editor->last.modifiers, 9);  // 265 truncated, low byte
  EXPECT_EQ(effect.dispatch(kOpEditorKeyUp, 'a', 0, nullptr, 0.0f), -1);
  EXPECT_EQ(effect.dispatch(kOpEditorKnobMode, 0, 2, nullptr, 0.0f), 102);

  // Any non-null address will do; it is never dereferenced and only shows that the call overwrites
  // rect with null.
  EditorRect* rect = reinterpret_cast<EditorRect*>(&effect);
  EXPECT_EQ(effect.dispatch(kOpEditorGetRect, 0, 0, &rect, 0.0f), 0);
  EXPECT_EQ(rect, nullptr);
  int window = 0;
  // The base editor answers 0 on opening yet keeps the window pointer.
  EXPECT_EQ(effect.dispatch(kOpEditorOpen, 0, 0, &window, 0.0f), 0);
  EXPECT_EQ(editor->systemWindow(), &window);
}

}  // namespace

namespace {

// A host that passes null where a buffer belongs gets 0 and nothing written.
TEST_F(EffectBaseTest, NullBuffersFromTheHostAreWrittenNothing) {
  ProbeEffect effect;
  // Without an editor kOpEditorGetRect answers 0 anyway, so the null buffer would not be put to
  // the test.
  effect.registerEditor(new RecordingEditor(&effect));
  EffectDescriptor* d = effect.descriptor();
  for (const std::int32_t op : {kOpGetProgramName, kOpGetParameterLabel, kOpGetParameterDisplay,
                                kOpGetParameterName, kOpEditorGetRect, kOpSaveChunk, kOpGetProgramNameAt}) {
    EXPECT_EQ(d->dispatch(d, op, 0, 0, nullptr, 0.0f), 0) << op;
  }
}

// Not derived from std::exception, so a handler for that type alone would let it through.
struct Thrown {};

// Every operation throws: the five entry functions stop it, the dispatcher
// answering 0 and getParameter 0.0.
class ThrowingEffect : public EffectBase {
 public:
  ThrowingEffect() : EffectBase(nullptr, 1, 1) {}
  ~ThrowingEffect() override { ++destroyed; }
  void processAccumulating(float**, float**, std::int32_t) override { throw Thrown{}; }
  void processOverwriting(float**, float**, std::int32_t) override { throw Thrown{}; }
  void setParameter(std::int32_t, float) override { throw Thrown{}; }
  float getParameter(std::int32_t) override { throw Thrown{}; }
  // Throws for kOpClose as well, so the freeing cannot depend on this override returning.
  XfpWord dispatch(std::int32_t, std::int32_t, XfpWord, void*, float) override { throw Thrown{}; }
  // Static, because it is read after the instance is gone.
  static int destroyed;
};
int ThrowingEffect::destroyed = 0;

TEST_F(EffectBaseTest, NoExceptionLeavesAnEntryFunction) {
  // On the heap, because closing through the descriptor deletes it.
  auto* effect = new ThrowingEffect;
  EffectDescriptor* d = effect->descriptor();
  float sample = 0.0f;
  float* channels[] = {&sample, &sample};
  EXPECT_EQ(d->dispatch(d, kOpGetProgram, 0, 0, nullptr, 0.0f), 0);
  d->processAccumulating(d, channels, channels, 1);
  d->processOverwriting(d, channels, channels, 1);
  d->setParameter(d, 0, 0.5f);
  EXPECT_EQ(d->getParameter(d, 0), 0.0f);
  // Close still frees the instance and answers 1.
  EXPECT_EQ(d->dispatch(d, kOpClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(ThrowingEffect::destroyed, 1);
}

// The modifier byte is the low eight bits of opt truncated; an opt beyond the
// integers, or not a number, gives a defined byte too.
TEST_F(EffectBaseTest, KeyModifiersFromAnyRealNumber) {
  ProbeEffect effect;
  auto* editor = new RecordingEditor(&effect);
  effect.registerEditor(editor);
  const float inf = std::numeric_limits<float>::infinity();
  // Converting a float outside the integer range is undefined in C++, so the last four cases need
  // handling of their own. In range, -1 keeps its low byte 0xFF = 255, and 257 = 0x101 keeps 1.
  const struct {
    float opt;
    std::uint8_t modifiers;
  } cases[] = {{3.9f, 3}, {-1.0f, 255}, {257.0f, 1}, {1e20f, 0}, {inf, 0}, {-inf, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    effect.dispatch(kOpEditorKeyDown, 65, 13, nullptr, c.opt);
    EXPECT_EQ(editor->last.modifiers, c.modifiers) << c.opt;
  }
}

}  // namespace
