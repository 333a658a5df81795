// Programs and chunks through the dispatcher, as a host stores and restores them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "binding/DynamicsEffect.h"
#include "model/DynamicsParameterTable.h"
#include "model/ProgramBank.h"
#include "shell/Opcodes.h"

namespace {

XfpWord XFP_CALL quietHost(EffectDescriptor*, std::int32_t opcode, std::int32_t, XfpWord, void*, float) {
  return opcode == kHostVersion ? 2200 : 0;
}

using Bytes = std::vector<unsigned char>;

// One instance, closed through the dispatcher as a host closes it.
class Instance {
 public:
  Instance() : effect_(new DynamicsEffect(quietHost)) {
    effect_->initialise();
    d_ = effect_->descriptor();
  }
  ~Instance() { dispatch(kOpClose); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  XfpWord dispatch(std::int32_t op, std::int32_t index = 0, XfpWord value = 0, void* ptr = nullptr) {
    return d_->dispatch(d_, op, index, value, ptr, 0.0f);
  }
  void set(std::int32_t index, float value) { d_->setParameter(d_, index, value); }
  float get(std::int32_t index) { return d_->getParameter(d_, index); }
  Bytes chunk(bool program) {
    void* data = nullptr;
    const auto size = static_cast<std::size_t>(dispatch(kOpSaveChunk, program ? 1 : 0, 0, &data));
    const auto* bytes = static_cast<const unsigned char*>(data);
    return Bytes(bytes, bytes + size);
  }
  void load(Bytes bytes, bool program) {
    dispatch(kOpLoadChunk, program ? 1 : 0, static_cast<XfpWord>(bytes.size()), bytes.data());
  }
  void select(std::int32_t program) { dispatch(kOpSetProgram, 0, program); }
  std::string programName() {
    char name[64] = {};
    dispatch(kOpGetProgramName, 0, 0, name);
    return name;
  }
  DynamicsParameterTable& store() { return *effect_->parameters(); }

 private:
  DynamicsEffect* effect_;
  EffectDescriptor* d_;
};

float bigEndianAt(const Bytes& block, std::size_t offset) { return readBigEndianFloat(block.data() + offset); }
void putBigEndian(Bytes& block, std::size_t offset, float v) { writeBigEndianFloat(block.data() + offset, v); }
void putMachine(Bytes& block, std::size_t offset, float v) { std::memcpy(block.data() + offset, &v, 4); }

constexpr std::size_t kMeterOffset = 516;  // CVu, then SoftClip
constexpr std::size_t kNameOffset = 524;
constexpr std::size_t kDataOffset = 116;

// Ids 0 to 28 at a random step of their range (switches in the pattern given),
// and the two stored meters at a random step in their own units.
void randomState(Instance& in, std::mt19937& rng, std::uint32_t switches) {
  DynamicsParameterTable& store = in.store();
  int bit = 0;
  for (std::int32_t id = 0; id < kHostParameterCount; ++id) {
    const float steps = std::round((store.maximum(id) - store.minimum(id)) / store.step(id));
    if (steps == 1.0f) {
      in.set(id, (switches >> bit++) & 1 ? 1.0f : 0.0f);
    } else {
      const auto k = std::uniform_int_distribution<int>(0, int(steps))(rng);
      in.set(id, float(k) / steps);
    }
  }
  in.set(kParamCVu, -20.0f + 2.0f * float(std::uniform_int_distribution<int>(0, 10)(rng)));
  in.set(kParamSoftClip, 0.01f * float(std::uniform_int_distribution<int>(0, 100)(rng)));
}

// Every state the plug-in holds survives being stored and loaded, bit for bit:
// a switch away and back, its program chunk in a new instance, and the bank.
TEST(ProgramBank, EveryValidStateSurvivesStoringAndLoadingBitForBit) {
  std::mt19937 rng(11);
  Instance a, b;
  for (int round = 0; round < 2000; ++round) {
    // Switch patterns: all off, all on, each of the six module switches alone,
    // then random ones.
    std::uint32_t switches = rng();
    if (round % 8 == 0) switches = 0;
    if (round % 8 == 1) switches = ~0u;
    if (round < 16 && round >= 2) switches = 1u << (round - 2);
    randomState(a, rng, switches);
    const Bytes program = a.chunk(true);
    std::vector<float> values;
    for (std::int32_t id = 0; id < kHostParameterCount; ++id) values.push_back(a.get(id));

    a.select(1);
    a.select(0);
    ASSERT_EQ(a.chunk(true), program) << "round " << round;
    for (std::int32_t id = 0; id < kHostParameterCount; ++id) ASSERT_EQ(a.get(id), values[id]) << id;

    b.load(program, true);
    ASSERT_EQ(b.chunk(true), program) << "round " << round;

    if (round % 50 == 0) {
      a.select(round / 50 % 10);
      const Bytes bank = a.chunk(false);
      b.load(bank, false);
      ASSERT_EQ(b.chunk(false), bank) << "round " << round;
      a.select(0);
    }
  }
}

// Blocks the plug-in writes are big-endian; a block in the machine's order is
// recognised only when the big-endian reading cannot be right and the
// machine's order can.
TEST(ProgramBank, ByteOrderOfLoadedBlocks) {
  // Every switch off, the other values' reversed bytes small or negative: read
  // in the machine's order these would look plausible too.
  {
    Instance in;
    in.set(kParamAGThresh, 19.0f / 120.0f);  // -50.5 dB
    in.set(kParamCThresh, 10.0f / 120.0f);   // -55 dB
    in.set(kParamCRatio, 10.0f / 70.0f);     // 2.0
    in.set(kParamLThresh, 11.0f / 24.0f);    // -6.5 dB
    in.select(1);
    in.select(0);
    EXPECT_EQ(in.store().peekValue(kParamAGThresh), -50.5f);
    EXPECT_EQ(in.store().peekValue(kParamCThresh), -55.0f);
    EXPECT_EQ(in.store().peekValue(kParamCRatio), 2.0f);
    EXPECT_EQ(in.store().peekValue(kParamLThresh), -6.5f);
  }

  Instance source;
  source.set(kParamCRatio, 0.5f);
  source.set(kParamCVu, -6.0f);
  const Bytes bigEndian = source.chunk(true);
  Bytes machine = bigEndian;
  for (std::size_t offset = 0; offset < kNameOffset; offset += 4)
    if (offset < kDataOffset || offset >= kMeterOffset) putMachine(machine, offset, bigEndianAt(bigEndian, offset));

  const struct {
    const char* what;
    Bytes block;
    float ratio;
    float meter;
  } cases[] = {
      {"big-endian", bigEndian, 4.5f, -6.0f},
      // A meter of -6 dB is a plausible value in the machine's order.
      {"machine order", machine, 4.5f, -6.0f},
  };
  for (const auto& c : cases) {
    Instance in;
    in.load(c.block, true);
    EXPECT_EQ(in.store().peekValue(kParamCRatio), c.ratio) << c.what;
    EXPECT_EQ(in.store().peekValue(kParamCVu), c.meter) << c.what;
    EXPECT_EQ(in.chunk(true), bigEndian) << c.what << ": handed out again big-endian";
  }
}

// A name from a chunk is cut to its field; copies into the host's buffers stop
// at the limit however long the text in memory is.
TEST(ProgramBank, AChunksNameIsCutToItsField) {
  Instance in;
  Bytes program = in.chunk(true);
  ASSERT_EQ(program.size(), 556u);
  std::fill_n(program.begin() + kNameOffset, 32, 'A');  // no terminator
  in.load(program, true);
  Bytes bank = in.chunk(false);
  for (int p = 0; p < 10; ++p) std::fill_n(bank.begin() + p * 556 + kNameOffset, 32, 'B');
  in.load(bank, false);

  for (const int op : {int(kOpGetProgramName), int(kOpGetProgramNameAt)}) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    in.dispatch(op, 3, 0, buffer);
    EXPECT_EQ(std::string(buffer), std::string(31, 'B')) << op;
    EXPECT_EQ(buffer[32], '#') << op;
  }
  const Bytes again = in.chunk(false);
  for (int p = 0; p < 10; ++p) EXPECT_EQ(again[p * 556 + kNameOffset + 31], 0) << p;

  char longName[100];
  std::memset(longName, 'C', 99);
  longName[99] = 0;
  in.dispatch(kOpSetProgramName, 0, 0, longName);
  EXPECT_EQ(in.programName(), std::string(31, 'C'));
}

// Values in a chunk are held to their parameters' ranges and a NaN takes the
// default; the data block comes through untouched.
TEST(ProgramBank, AChunksValuesAreHeldToTheirRanges) {
  Instance in;
  Bytes program = in.chunk(true);
  putBigEndian(program, 4 * kParamAGPredict, 7.4e19f);
  putBigEndian(program, 4 * kParamAGThresh, std::numeric_limits<float>::quiet_NaN());
  putBigEndian(program, 4 * kParamCRatio, -std::numeric_limits<float>::infinity());
  putBigEndian(program, 4 * kParamLRelease, -0.00909f);
  putBigEndian(program, kMeterOffset, 40.0f);
  for (std::size_t i = 0; i < 400; ++i) program[kDataOffset + i] = static_cast<unsigned char>(i * 7);
  in.load(program, true);

  EXPECT_EQ(in.get(kParamAGPredict), 1.0f);
  EXPECT_EQ(in.store().peekValue(kParamAGThresh), -40.0f);
  EXPECT_EQ(in.get(kParamCRatio), 0.0f);
  EXPECT_EQ(in.store().peekValue(kParamLRelease), 10.0f);
  EXPECT_EQ(in.store().peekValue(kParamCVu), 0.0f);
  const Bytes out = in.chunk(true);
  EXPECT_TRUE(std::equal(out.begin() + kDataOffset, out.begin() + kMeterOffset, program.begin() + kDataOffset));
  EXPECT_EQ(bigEndianAt(out, 4 * kParamAGPredict), 1.0f);
}

// Random bytes as program and bank chunks: afterwards every parameter reads
// within 0..1 and every chunk handed out holds values within their ranges.
TEST(ProgramBank, RandomChunksLeaveEveryValueInRange) {
  std::mt19937 rng(3);
  Instance in;
  for (int round = 0; round < 300; ++round) {
    const bool program = round % 3 != 0;
    Bytes junk(program ? 556 : 5560);
    for (auto& byte : junk) byte = static_cast<unsigned char>(rng());
    in.load(junk, program);
    for (std::int32_t id = 0; id < kHostParameterCount; ++id) {
      const float v = in.get(id);
      ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << id << " " << v;
    }
    const Bytes bank = in.chunk(false);
    for (int p = 0; p < 10; ++p) {
      const std::size_t at = static_cast<std::size_t>(p) * 556;
      for (std::int32_t id = 0; id < kHostParameterCount; ++id) {
        const float v = bigEndianAt(bank, at + 4 * id);
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << p << " " << id << " " << v;
      }
      const float meter = bigEndianAt(bank, at + kMeterOffset);
      ASSERT_TRUE(meter >= -20.0f && meter <= 0.0f) << meter;
      ASSERT_EQ(bank[at + kNameOffset + 31], 0);
    }
  }
}

// Values between their parameter's steps, and the defaults of programs never
// loaded (10 ms of attack lies between two float steps of its range), settle on
// the steps as they arrive: a bank handed out loads anywhere and comes back
// bit for bit, whichever program is current.
TEST(ProgramBank, EveryBlockOfABankComesBackBitForBit) {
  Instance a, b;
  a.select(3);
  const Bytes fresh = a.chunk(false);
  b.load(fresh, false);
  EXPECT_EQ(b.chunk(false), fresh);

  Bytes between = fresh;
  for (int p = 0; p < 10; ++p)
    for (std::int32_t id = 6; id < 26; ++id) putBigEndian(between, p * 556 + 4 * id, 0.123457f + 0.01f * float(p));
  a.load(between, false);
  const Bytes settled = a.chunk(false);
  b.select(7);
  b.load(settled, false);
  EXPECT_EQ(b.chunk(false), settled);
}

}  // namespace
