// Loads the fixture plug-in library through the platform's loader and its
// exported "main", exactly as a host does, and checks the descriptor byte by byte.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/DynamicLibrary.h"
#include "shell/EffectDescriptor.h"

namespace {

using Entry = EffectDescriptor*(XFP_CALL*)(HostCallback);

// Every load with presentHost may add to this count, so a test that checks it must reset it first.
int versionRequests = 0;

XfpWord XFP_CALL presentHost(EffectDescriptor* effect, std::int32_t opcode, std::int32_t, XfpWord,
                             void*, float) {
  // Only requests that carry no descriptor are counted. Opcode 1 asks for the version in this
  // direction; sent to the plug-in's dispatcher, the same number closes the instance.
  if (opcode == 1 && effect == nullptr) ++versionRequests;
  return opcode == 1 ? 2200 : 0;
}

XfpWord XFP_CALL absentHost(EffectDescriptor*, std::int32_t, std::int32_t, XfpWord, void*, float) {
  return 0;
}

// Field offsets as the host reads them: the 144-byte record on 32-bit targets,
// the same order with widened pointer fields on 64-bit ones.
struct Layout {
  // The numbers in the field names are the 32-bit offsets: word52 lies at 52 there but at 72 on
  // 64-bit targets.
  std::size_t magic, dispatch, processAccumulating, setParameter, getParameter, programs,
      parameters, inputs, outputs, flags, reserved40, reserved44, initialDelay, word52, word56,
      float60, object, host, uniqueId, version, processOverwriting, reserved, size;
};
#if INTPTR_MAX == INT32_MAX
constexpr Layout kLayout{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 144};
#else
// Alignment adds gaps here: the four-byte magic is followed by four bytes of padding so that
// dispatch starts at 8, and float60 ends at 84 while object starts at 88.
constexpr Layout kLayout{0, 8, 16, 24, 32, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 88, 96, 104, 108, 112, 120, 184};
#endif
static_assert(sizeof(EffectDescriptor) == kLayout.size, "descriptor size");

template <typename T>
T at(const EffectDescriptor* d, std::size_t offset) {
  // Copying the bytes avoids alignment and aliasing trouble, and going by offset instead of member
  // name puts the struct declaration itself under test. T must have the width of the field at that
  // offset.
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(d) + offset, sizeof value);
  return value;
}

// A fatal failure in SetUp skips the test body, so the tests call entry without checking it.
// Descriptors must be closed before TearDown, because their functions lie in the library.
class Abi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = platform::openLibrary(HD_FIXTURE_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    entry = reinterpret_cast<Entry>(platform::findSymbol(library, "main"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override { platform::closeLibrary(library); }

  void* library = nullptr;
  Entry entry = nullptr;
};

TEST_F(Abi, EntryRefusesAHostThatAnswersNoVersion) {
  EXPECT_EQ(entry(absentHost), nullptr);
}

TEST_F(Abi, DescriptorFieldsAtTheirOffsets) {
  versionRequests = 0;
  EffectDescriptor* d = entry(presentHost);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(versionRequests, 1);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.magic), 0x58667050);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.programs), 10);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.parameters), 29);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.inputs), 1);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.outputs), 2);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.flags), 0);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.reserved40), 0);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.reserved44), 0);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.initialDelay), 0);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.word52), 0);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.word56), 0);
  EXPECT_EQ(at<float>(d, kLayout.float60), 1.0f);
  EXPECT_NE(at<void*>(d, kLayout.object), nullptr);
  // Stays null although entry was handed presentHost: the plug-in does not publish its callback in
  // the record.
  EXPECT_EQ(at<void*>(d, kLayout.host), nullptr);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.uniqueId), 0x4E6F4566);
  EXPECT_EQ(at<std::int32_t>(d, kLayout.version), 1);
  for (std::size_t p : {kLayout.dispatch, kLayout.processAccumulating, kLayout.setParameter,
                        kLayout.getParameter, kLayout.processOverwriting})
    EXPECT_NE(at<void*>(d, p), nullptr) << "function pointer at " << p;
  // Runs to the end of the record: 60 bytes on 32-bit targets, 64 on 64-bit ones.
  for (std::size_t o = kLayout.reserved; o < kLayout.size; ++o)
    EXPECT_EQ(at<unsigned char>(d, o), 0) << "reserved byte " << o;

  // Closing comes last, because d may not be used afterwards.
  at<DispatchFunction>(d, kLayout.dispatch)(d, 1, 0, 0, nullptr, 0.0f);
}

TEST_F(Abi, ParametersAndProcessingThroughTheFunctionPointers) {
  EffectDescriptor* d = entry(presentHost);
  ASSERT_NE(d, nullptr);
  auto setParameter = at<SetParameterFunction>(d, kLayout.setParameter);
  auto getParameter = at<GetParameterFunction>(d, kLayout.getParameter);
  setParameter(d, 3, 0.625f);
  // 28 is the last of the 29 parameters, and -1.5 shows that values are not clamped to 0..1.
  setParameter(d, 28, -1.5f);
  EXPECT_EQ(getParameter(d, 3), 0.625f);
  EXPECT_EQ(getParameter(d, 28), -1.5f);
  EXPECT_EQ(getParameter(d, 4), 0.0f);

  float in[4] = {0.5f, -0.25f, 1.0f, 0.0f};
  float left[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float right[4] = {};
  float* inputs[] = {in};
  float* outputs[] = {left, right};
  // The input is added to what the outputs hold: left becomes 1.0 + 0.5 = 1.5 and 1.0 - 0.25 =
  // 0.75, while right starts at zero and ends up equal to the input.
  at<ProcessFunction>(d, kLayout.processAccumulating)(d, inputs, outputs, 4);
  EXPECT_EQ(left[0], 1.5f);
  EXPECT_EQ(left[1], 0.75f);
  EXPECT_EQ(right[2], 1.0f);
  at<ProcessFunction>(d, kLayout.processOverwriting)(d, inputs, outputs, 4);  // base: nothing
  EXPECT_EQ(right[0], 0.5f);

  at<DispatchFunction>(d, kLayout.dispatch)(d, 1, 0, 0, nullptr, 0.0f);
}

// Opcodes are written as plain numbers, so the test pins the values a host sends and not the names
// in the headers.
TEST_F(Abi, DispatcherAnswers) {
  EffectDescriptor* d = entry(presentHost);
  ASSERT_NE(d, nullptr);
  auto dispatch = at<DispatchFunction>(d, kLayout.dispatch);
  EXPECT_EQ(dispatch(d, 22, 0, 0, nullptr, 0.0f), 0x4E764566);
  EXPECT_EQ(dispatch(d, 58, 0, 0, nullptr, 0.0f), 2200);
  EXPECT_EQ(dispatch(d, 26, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(dispatch(d, 26, 28, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(dispatch(d, 63, 0, 0, nullptr, 0.0f), -1);
  EXPECT_EQ(dispatch(d, 100, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(dispatch(d, 35, 0, 0, nullptr, 0.0f), 0);  // the base's category
  EXPECT_EQ(dispatch(d, 57, 0, 0, nullptr, 0.0f), 1);

  // The program number travels in the value argument. Ten programs make 0 to 9 valid, so 10 and -1
  // below leave program 3 selected.
  dispatch(d, 2, 0, 3, nullptr, 0.0f);
  EXPECT_EQ(dispatch(d, 3, 0, 0, nullptr, 0.0f), 3);
  dispatch(d, 2, 0, 10, nullptr, 0.0f);
  dispatch(d, 2, 0, -1, nullptr, 0.0f);
  EXPECT_EQ(dispatch(d, 3, 0, 0, nullptr, 0.0f), 3);

  EXPECT_EQ(dispatch(d, 1, 0, 0, nullptr, 0.0f), 1);
}

// Both instances are open at once, and b is read again after a is closed, which would show
// parameters kept in library globals.
TEST_F(Abi, InstancesAreIndependent) {
  EffectDescriptor* a = entry(presentHost);
  EffectDescriptor* b = entry(presentHost);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  a->setParameter(a, 0, 0.5f);
  EXPECT_EQ(b->getParameter(b, 0), 0.0f);
  EXPECT_EQ(a->dispatch(a, 1, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(b->getParameter(b, 0), 0.0f);
  EXPECT_EQ(b->dispatch(b, 1, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
