// The plug-in as a host sees it: loaded through the platform's loader and its
// exported "main", driven only through the descriptor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/HostWindow.h"
#include "shell/EffectDescriptor.h"
#include "shell/Opcodes.h"

namespace {

using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

// The text is copied into its own string, so the checks can read it after the callback has
// returned, whatever becomes of the buffer it came in.
struct VendorMessage {
  XfpWord value;
  std::string text;
};

// What the test host answers and what it saw.
struct HostState {
  std::vector<VendorMessage> messages;
  int outputDelayRequests = 0;
  XfpWord outputDelay = 0;
  bool secondInputConnected = true;
};
// Global because the callback is a plain function pointer and gets nothing from the fixture. SetUp
// resets it, so each test starts with no messages and a connected second input.
HostState host;

XfpWord XFP_CALL testHost(EffectDescriptor*, std::int32_t opcode, std::int32_t index, XfpWord value,
                          void* ptr, float) {
  switch (opcode) {
    case kHostVersion:
      return 2200;
    // Only index 1 with value 0 can be reported unconnected, and only once a test clears
    // secondInputConnected. Every other pin counts as connected.
    case kHostPinQuery:
      // 0 means connected.
      return (value == 0 && index == 1 && !host.secondInputConnected) ? 1 : 0;
    case kHostOutputDelay:
      // The count lets a test tell whether a step built a new chain, which the descriptor alone
      // does not show.
      ++host.outputDelayRequests;
      return host.outputDelay;
    case kHostVendorMessage:
      // A null pointer is stored as an empty text, because a std::string must not be built from
      // null.
      host.messages.push_back({value, ptr ? static_cast<const char*>(ptr) : ""});
      return 0;
    default:
      return 0;
  }
}

// Parameters are addressed by bare number, as a host does. The same number fixes the place in a
// saved program: id p sits at byte 4 * p, so kAGThresh is at byte 24.
enum : std::int32_t { kAGOn = 1, kCOn = 3, kAGThresh = 6, kAGLowFreq = 14, kCRatio = 19, kOnOff = 27 };

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    host = HostState{};
    std::string error;
    library = platform::openLibrary(HD_PLUGIN_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    // The effect's code lives in the library, so it has to be closed before the library is
    // unloaded. A test that closes its effect itself must set the pointer to null, or it would be
    // closed twice here.
    if (effect) dispatch(kOpClose);
    platform::closeLibrary(library);
  }

  void create() {
    // The entry function already calls back into testHost, so host state that should affect
    // construction has to be set before this.
    effect = entry(testHost);
    ASSERT_NE(effect, nullptr);
  }
  XfpWord dispatch(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr,
                   float opt = 0.0f) {
    return effect->dispatch(effect, op, index, value, ptr, opt);
  }
  std::string text(std::int32_t op, std::int32_t index) {
    // Zero-filled, so an opcode that writes nothing yields an empty string instead of stray bytes.
    char buffer[256] = {};
    dispatch(op, index, 0, buffer);
    return buffer;
  }
  // Index 1 asks for the current program, 0 for the whole bank. The plug-in returns the size and
  // hands out a pointer to its own data, which is copied here so that later edits or saves cannot
  // change what the test holds.
  std::vector<unsigned char> chunk(bool program) {
    void* data = nullptr;
    const auto size = static_cast<std::int32_t>(dispatch(kOpSaveChunk, program ? 1 : 0, 0, &data));
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
  }
  // Rate and block size go in before activation, so the chain is built once with both already
  // known.
  void start(float rate = 44100.0f) {
    dispatch(kOpSetSampleRate, 0, 0, nullptr, rate);
    dispatch(kOpSetBlockSize, 0, 512);
    dispatch(kOpSetActive, 0, 1);
  }

  void* library = nullptr;
  Entry entry = nullptr;
  EffectDescriptor* effect = nullptr;
};

TEST_F(Plugin, AFreshInstanceAsTheHostSeesIt) {
  create();
  EXPECT_EQ(effect->magic, 0x58667050);
  EXPECT_EQ(effect->uniqueId, 0x4B71775A);
  EXPECT_EQ(effect->version, 1);
  EXPECT_EQ(effect->programCount, 10);
  EXPECT_EQ(effect->parameterCount, 29);
  EXPECT_EQ(effect->inputCount, 2);
  EXPECT_EQ(effect->outputCount, 2);
  EXPECT_EQ(effect->initialDelay, 0);
  EXPECT_EQ(effect->flags, 0x3D);
  EXPECT_EQ(dispatch(kOpGetCategory), 1);
  EXPECT_EQ(dispatch(kOpIdentify), 0x4E764566);
  EXPECT_EQ(dispatch(kOpGetInterfaceVersion), 2200);
  EXPECT_EQ(dispatch(kOpKeyboardNotNeeded), 1);
  char vendor[64] = {};
  EXPECT_EQ(dispatch(kOpGetVendorName, 0, 0, vendor), 1);
  EXPECT_STREQ(vendor, "Corvane");
  EXPECT_EQ(text(kOpGetParameterName, kAGThresh), "AGThresh");
  // With the default of 1/3 this fits a linear scale of -60 + 60 * value: 1/3 gives -40, and 0.5
  // gives the -30 expected in ParametersAndTextEntry. Numbers fill eight characters, so the count
  // of decimals varies with the magnitude.
  EXPECT_EQ(text(kOpGetParameterDisplay, kAGThresh), "-40.0000");
  EXPECT_EQ(text(kOpGetParameterDisplay, kAGLowFreq), "5189.000");
  // Index 40 is beyond the 29 parameters: the text stays empty and the value reads as 0.
  EXPECT_EQ(text(kOpGetParameterDisplay, 40), "");
  EXPECT_EQ(effect->getParameter(effect, 40), 0.0f);
  for (int p = 0; p < 10; ++p) {
    char name[64] = {};
    EXPECT_EQ(dispatch(kOpGetProgramNameAt, p, 0, name), 1);
    EXPECT_EQ(std::string(name), "Init " + std::to_string(p + 1));
  }
  // The preset text shows that an index past the last program returns 0 without touching the
  // buffer.
  char name[64] = "unchanged";
  EXPECT_EQ(dispatch(kOpGetProgramNameAt, 10, 0, name), 0);
  EXPECT_STREQ(name, "unchanged");
}

TEST_F(Plugin, OnOffMessagesAtStartAndOnSwitching) {
  create();
  ASSERT_EQ(host.messages.size(), 6u);  // ids 1 to 5 and 27, all off
  for (const auto& m : host.messages) {
    EXPECT_EQ(m.value, 0);
    EXPECT_EQ(m.text, "Halvorn Dynamics OnOff");
  }
  host.messages.clear();
  effect->setParameter(effect, kOnOff, 1.0f);  // every module off: nothing to say
  EXPECT_TRUE(host.messages.empty());
  effect->setParameter(effect, kAGOn, 1.0f);
  // kOnOff is already 1 here. Two messages are expected from the two calls, so writing the same
  // value again is still reported.
  effect->setParameter(effect, kOnOff, 1.0f);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].value, 1);
  EXPECT_EQ(host.messages[1].value, 1);
  effect->setParameter(effect, kOnOff, 0.0f);
  ASSERT_EQ(host.messages.size(), 3u);
  EXPECT_EQ(host.messages[2].value, 0);
}

TEST_F(Plugin, ParametersAndTextEntry) {
  create();
  effect->setParameter(effect, kAGThresh, 0.5f);
  EXPECT_EQ(effect->getParameter(effect, kAGThresh), 0.5f);
  EXPECT_EQ(text(kOpGetParameterDisplay, kAGThresh), "-30.0000");
  // A decimal comma is read like a point. The texts are writable arrays because the opcode takes a
  // plain void pointer.
  char comma[] = "3,5";
  EXPECT_EQ(dispatch(kOpSetParameterText, kCRatio, 0, comma), 1);
  EXPECT_EQ(text(kOpGetParameterDisplay, kCRatio), "3.500000");
  // A number above the range is limited to its upper end, 8, whereas text that is no number
  // returns 0 and leaves the setting alone.
  char tooMuch[] = "12";
  dispatch(kOpSetParameterText, kCRatio, 0, tooMuch);
  EXPECT_EQ(text(kOpGetParameterDisplay, kCRatio), "8.000000");
  char notANumber[] = "loud";
  EXPECT_EQ(dispatch(kOpSetParameterText, kCRatio, 0, notANumber), 0);
  EXPECT_EQ(text(kOpGetParameterDisplay, kCRatio), "8.000000");
}

TEST_F(Plugin, ChunksInBigEndianBlocks) {
  create();
  const auto bank = chunk(false);
  // Ten programs of 556 bytes each: 524 bytes of values, then a name field of 32 bytes.
  ASSERT_EQ(bank.size(), 5560u);
  EXPECT_EQ(std::vector<unsigned char>(bank.begin(), bank.begin() + 4), (std::vector<unsigned char>{0, 0, 0, 0}));
  // Bytes 24 to 27 hold id 6, kAGThresh, as the big-endian float nearest 1/3.
  EXPECT_EQ(std::vector<unsigned char>(bank.begin() + 24, bank.begin() + 28),
            (std::vector<unsigned char>{0x3E, 0xAA, 0xAA, 0xAB}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.data()) + 524), "Init 1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bank.data()) + 556 + 524), "Init 2");

  effect->setParameter(effect, kAGThresh, 0.5f);
  // The edit shows up in the block at once, with no separate step to store it: 0.5 is 3F 00 00 00.
  const auto program = chunk(true);
  ASSERT_EQ(program.size(), 556u);
  EXPECT_EQ(std::vector<unsigned char>(program.begin() + 24, program.begin() + 28),
            (std::vector<unsigned char>{0x3F, 0x00, 0x00, 0x00}));
}

TEST_F(Plugin, BankRoundTripRestoresNamesAndValues) {
  create();
  char name[] = "A very long program name that will be cut";
  dispatch(kOpSetProgramName, 0, 0, name);
  effect->setParameter(effect, kCRatio, 1.0f);
  auto bank = chunk(false);

  dispatch(kOpSetProgramName, 0, 0, const_cast<char*>("other"));
  effect->setParameter(effect, kCRatio, 0.0f);
  dispatch(kOpLoadChunk, 0, static_cast<XfpWord>(bank.size()), bank.data());
  // The 32-byte name field keeps 31 characters and the terminating zero.
  EXPECT_EQ(text(kOpGetProgramName, 0), std::string(name).substr(0, 31));
  EXPECT_EQ(effect->getParameter(effect, kCRatio), 1.0f);
  // Saving again has to give the same bytes, which also covers the nine programs this test never
  // looks at.
  EXPECT_EQ(chunk(false), bank);
}

TEST_F(Plugin, AChunkOfTheWrongSizeRevertsUnsavedEdits) {
  create();
  auto program = chunk(true);
  effect->setParameter(effect, kCRatio, 1.0f);
  program.pop_back();
  // One byte short of 556. The call is not without effect: the edited ratio of 1 falls back to
  // 1/7, the value it had before the edit.
  dispatch(kOpLoadChunk, 1, 555, program.data());
  EXPECT_NEAR(effect->getParameter(effect, kCRatio), 1.0f / 7.0f, 1e-6f);
}

TEST_F(Plugin, ProgramBlocksInMachineOrderAreTakenAsTheyAre) {
  create();
  auto program = chunk(true);
  // Rewrite every value in the machine's own order.
  for (int offset = 0; offset < 524; offset += 4) {
    // The 29 parameters end at byte 116. The bytes from there up to 516 are left as saved, and the
    // two values at 516 and 520 are converted again.
    if (offset >= 116 && offset < 516) continue;
    // Built from single bytes by shifting, then stored with memcpy, so the result is in the
    // machine's order whatever that order is and no alignment is assumed.
    std::uint32_t bits = (std::uint32_t(program[offset]) << 24) | (std::uint32_t(program[offset + 1]) << 16) |
                         (std::uint32_t(program[offset + 2]) << 8) | program[offset + 3];
    std::memcpy(&program[offset], &bits, 4);
  }
  auto reversed = program;
  float third;
  // Checks the test's own conversion before the plug-in is asked to read the result.
  std::memcpy(&third, &program[24], 4);
  EXPECT_NEAR(third, 1.0f / 3.0f, 1e-6f);
  dispatch(kOpLoadChunk, 1, 556, program.data());
  EXPECT_NEAR(effect->getParameter(effect, kAGThresh), 1.0f / 3.0f, 1e-6f);

  // One value that makes no sense in the machine's order either (a meter
  // reading of +6 dB) and the block is read big-endian, as the plug-in writes it.
  const float cvu = 6.0f;
  std::memcpy(&reversed[516], &cvu, 4);
  dispatch(kOpLoadChunk, 1, 556, reversed.data());
  // On a little-endian machine 1/3 is stored as AB AA AA 3E. Read big-endian that is about
  // -1.2e-12, so the threshold can no longer come out near 1/3.
  EXPECT_GT(std::fabs(effect->getParameter(effect, kAGThresh) - 1.0f / 3.0f), 0.01f);
}

TEST_F(Plugin, ResumeBuildsTheChainAndReportsItsLatency) {
  create();
  EXPECT_EQ(effect->initialDelay, 0);
  start();
  EXPECT_EQ(effect->initialDelay, 1212);
  // Taken after the first activation, so the checks below count only later builds.
  const int builds = host.outputDelayRequests;
  dispatch(kOpSetActive, 0, 1);
  EXPECT_EQ(host.outputDelayRequests, builds);  // nothing changed: no new chain
  dispatch(kOpSetBlockSize, 0, 256);
  dispatch(kOpSetActive, 0, 1);
  EXPECT_EQ(host.outputDelayRequests, builds + 1);
  dispatch(kOpSetSampleRate, 0, 0, nullptr, 48000.0f);
  // The new rate reaches the reported delay straight away, without another activation.
  EXPECT_EQ(effect->initialDelay, 1275);
}

TEST_F(Plugin, ProcessingBeforeResumeLeavesTheOutputsAlone) {
  create();
  // 0.25 tells the possible mistakes apart: silence would give 0, a copied input 0.5 and an added
  // one 0.75.
  std::vector<float> in(64, 0.5f), left(64, 0.25f), right(64, 0.25f);
  float* inputs[] = {in.data(), in.data()};
  float* outputs[] = {left.data(), right.data()};
  effect->processOverwriting(effect, inputs, outputs, 64);
  effect->processAccumulating(effect, inputs, outputs, 64);
  EXPECT_EQ(left, std::vector<float>(64, 0.25f));
  EXPECT_EQ(right, std::vector<float>(64, 0.25f));
}

// A noise burst with a decay, different on the two channels.
std::vector<std::vector<float>> programme(int frames) {
  std::vector<std::vector<float>> x(2, std::vector<float>(frames));
  // The fixed seed makes every call return the same signal, on which the comparison of the two
  // processing calls relies.
  unsigned s = 7;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      s = s * 1103515245u + 12345u;
      // Sixteen bits of the state are scaled to -1 up to just below 1. The level falls by a factor
      // of e every 3000 frames, and the second channel is at 0.7 of the first.
      x[c][i] = (static_cast<float>((s >> 9) & 0xFFFF) / 32768.0f - 1.0f) * std::exp(-i / 3000.0f) * (c ? 0.7f : 1.0f);
    }
  return x;
}

TEST_F(Plugin, AccumulatingAddsTheProcessedSignalAndLeavesTheInputIntact) {
  // Overwriting has to run first, since its output is the reference for the accumulating pass.
  // Each pass creates a fresh instance, so both start from the same state.
  for (bool accumulate : {false, true}) {
    create();
    for (int id : {int(kOnOff), int(kCOn), 5}) effect->setParameter(effect, id, 1.0f);
    start();
    auto input = programme(6000);
    const auto original = input;
    std::vector<std::vector<float>> out(2, std::vector<float>(6000, accumulate ? 0.5f : 0.0f));
    // Calls of 700 frames exceed the announced block of 512 and are no multiple of it; the last
    // one has only 400.
    for (int start = 0; start < 6000; start += 700) {
      const int n = std::min(700, 6000 - start);
      float* inputs[] = {input[0].data() + start, input[1].data() + start};
      float* outputs[] = {out[0].data() + start, out[1].data() + start};
      if (accumulate)
        effect->processAccumulating(effect, inputs, outputs, n);
      else
        effect->processOverwriting(effect, inputs, outputs, n);
    }
    // Static so that the first pass's result is still there in the second.
    static std::vector<std::vector<float>> replaced;
    if (!accumulate) {
      replaced = out;
      EXPECT_EQ(input, original);
    } else {
      EXPECT_EQ(input, original) << "the host's input buffers changed";
      // Exact equality is fair because the expected value is the same single float addition onto
      // the 0.5 already in the buffer.
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6000; ++i) ASSERT_EQ(out[c][i], 0.5f + replaced[c][i]) << c << " " << i;
    }
    dispatch(kOpClose);
    // Cleared so that TearDown does not close the effect a second time.
    effect = nullptr;
  }
}

TEST_F(Plugin, OneInputGivesTwoEqualOutputs) {
  host.secondInputConnected = false;
  create();
  for (int id : {int(kOnOff), int(kCOn)}) effect->setParameter(effect, id, 1.0f);
  start();
  auto input = programme(4096);
  // The right output starts at 9, so leaving it unwritten would fail the comparison with the left.
  std::vector<float> left(4096), right(4096, 9.0f);
  // There is just one input pointer, so the effect must not read a second entry.
  float* inputs[] = {input[0].data()};
  float* outputs[] = {left.data(), right.data()};
  effect->processOverwriting(effect, inputs, outputs, 4096);
  EXPECT_EQ(left, right);
  // Frame 3000 lies well past the latency of 1212, so two equal but silent outputs would not pass.
  EXPECT_NE(left[3000], 0.0f);

  std::vector<float> sumLeft(4096, 0.0f), sumRight(4096, 0.0f);
  float* sums[] = {sumLeft.data(), sumRight.data()};
  effect->processAccumulating(effect, inputs, sums, 4096);
  EXPECT_EQ(sumLeft, sumRight);
}

// The product's own request through opcode 50: the open editor's pixels, for a
// host that shows or saves them. The window is the host's own on Windows; the
// native library's editor stands on its own screen beside the host's window.
TEST_F(Plugin, TheEditorsPictureIsHandedOutWhileItsWindowIsOpen) {
  create();
  // The top byte is set in advance, which makes any pixel left unwritten show up in the check
  // below.
  std::vector<std::uint32_t> pixels(420 * 418, 0xFF000000u);
  const auto capacity = static_cast<XfpWord>(pixels.size());
  EXPECT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, capacity, pixels.data()), 0);

  std::string error;
  platform::HostWindow* window = platform::openHostWindow("picture", 420, 418, error);
  ASSERT_NE(window, nullptr) << error;
  ASSERT_EQ(dispatch(kOpEditorOpen, 0, 0, platform::hostWindowHandle(window)), 1);
  // Capacity is counted in pixels, not bytes, and one too few is refused.
  EXPECT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, capacity - 1, pixels.data()), 0);
  EXPECT_EQ(pixels[0], 0xFF000000u);  // too small: nothing written
  EXPECT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, capacity, nullptr), 0);
  EXPECT_EQ(dispatch(kOpReserved50, 0, capacity, pixels.data()), 0);  // any other request

  ASSERT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, capacity, pixels.data()), 1);
  std::vector<std::uint32_t> colours(pixels);
  // Sorting serves both checks: the largest value having a zero top byte proves it for all pixels,
  // and std::unique needs equal colours side by side to count the distinct ones.
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours.back() >> 24, 0u);  // every pixel written, as 0x00BBGGRR
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 100);  // the artwork, not a blank

  // The editor is closed before the host window it was opened in.
  dispatch(kOpEditorClose);
  EXPECT_EQ(dispatch(kOpReserved50, kEditorPictureRequest, capacity, pixels.data()), 0);
  platform::closeHostWindow(window);
}

}  // namespace

#if defined(_WIN32)
#include "../editor/EditorBitmapSizes.h"
#include "platform/Graphics.h"

namespace {

// The editor's bitmaps are resources of the DLL, at the sizes the editor draws them.
TEST_F(Plugin, TheLibraryCarriesTheEditorsBitmaps) {
  for (const auto& b : kEditorBitmapSizes) {
    // Needs only the loaded library, so no effect is created and TearDown has none to close.
    platform::DrawObject bitmap = platform::loadBitmapResource(library, b.id);
    ASSERT_NE(bitmap, nullptr) << b.id;
    int width = 0, height = 0;
    EXPECT_TRUE(platform::bitmapSize(bitmap, width, height));
    EXPECT_EQ(width, b.width) << b.id;
    EXPECT_EQ(height, b.height) << b.id;
    // Each loaded bitmap is released by the caller.
    platform::deleteObject(bitmap);
  }
  EXPECT_EQ(platform::loadBitmapResource(library, 1029), nullptr);  // asked for by the bypass switch, not there
}

}  // namespace
#endif
