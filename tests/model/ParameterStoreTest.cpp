/*
 * Covers the parameter store first on one thread and then with a writer and a taker running
 * against each other. The central rule is that changedCount equals the number of flags set:
 * writers raise a flag and the count together, takers clear both, and a repeated call on either
 * side counts once. An audio side can then look at the count alone and skip the scan when it is 0.
 * The last tests add the program load depth, which holds changes back until a whole program is in.
 */
#include <gtest/gtest.h>

#include <limits>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "model/DynamicsParameterTable.h"
#include "model/ParameterStore.h"

namespace {

// An id that was never registered still has a usable record: a continuous range of 0 to 1, empty
// texts and no tracking.
TEST(ParameterStore, ConstructionDefaults) {
  ParameterStore store(3);
  EXPECT_EQ(store.count(), 3);
  EXPECT_EQ(store.changedCount(), 0);
  EXPECT_TRUE(store.meterRequest());
  EXPECT_EQ(store.editorReadDepth(), 0);
  EXPECT_EQ(store.programLoadDepth(), 0);
  for (int id = 0; id < 3; ++id) {
    const ParameterRecord* r = store.record(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value.load(), 0.0f);
    EXPECT_EQ(r->defaultValue, 0.0f);
    EXPECT_EQ(r->minimum, 0.0f);
    EXPECT_EQ(r->maximum, 1.0f);
    EXPECT_EQ(r->step, 0.0f);
    EXPECT_EQ(r->scale, 1.0f);
    EXPECT_EQ(r->stepCount, 0.0f);
    EXPECT_STREQ(r->label, "");
    EXPECT_STREQ(r->name, "");
    EXPECT_EQ(r->kindFlag, 1);
    EXPECT_EQ(r->size, 4);
    EXPECT_FALSE(store.isChanged(id));
    EXPECT_EQ(r->tracked, 0);
    EXPECT_EQ(r->reserved, -1);
    EXPECT_FALSE(store.isData(id));
  }
  // Untracked by default: writes do not count.
  store.setValue(1, 0.5f);
  EXPECT_EQ(store.changedCount(), 0);
  EXPECT_EQ(store.peekValue(1), 0.5f);
}

TEST(ParameterStore, RegistrationStoresEverything) {
  ParameterStore store(2);
  store.registerParameter(0, 3.0f, -2.0f, 8.0f, 0.25f, "dB", "Gain", 0, 1, 4);
  const ParameterRecord* r = store.record(0);
  EXPECT_EQ(r->value.load(), 3.0f);
  EXPECT_EQ(store.defaultValue(0), 3.0f);
  EXPECT_EQ(store.minimum(0), -2.0f);
  EXPECT_EQ(store.maximum(0), 8.0f);
  EXPECT_EQ(store.step(0), 0.25f);
  // The range is 8 + 2 = 10, which gives a scale of 1 / 10 and 10 / 0.25 = 40 steps.
  EXPECT_EQ(r->scale, 0.1f);
  EXPECT_EQ(r->stepCount, 40.0f);
  EXPECT_EQ(r->kindFlag, 0);
  EXPECT_STREQ(store.label(0), "dB");
  EXPECT_STREQ(store.name(0), "Gain");
  EXPECT_TRUE(store.isChanged(0));
  EXPECT_EQ(store.changedCount(), 1);

  // Registering again does not count the same flag twice; untracked clears it.
  store.registerParameter(0, 3.0f, -2.0f, 8.0f, 0.25f, "dB", "Gain", 0, 1, 4);
  EXPECT_EQ(store.changedCount(), 1);
  // Turning tracking off has to lower the count with the flag; a flag dropped alone would leave
  // the count above 0 with nothing to take.
  store.registerParameter(0, 3.0f, -2.0f, 8.0f, 0.25f, "dB", "Gain", 0, 0, 4);
  EXPECT_EQ(store.changedCount(), 0);
  EXPECT_FALSE(store.isChanged(0));
  EXPECT_EQ(store.record(0)->tracked, 0);
}

TEST(ParameterStore, TextsAreCutAt62Characters) {
  ParameterStore store(1);
  const std::string longText(100, 'x');
  store.registerParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, longText.c_str(), longText.c_str(), 1, 1, 4);
  EXPECT_EQ(std::string(store.name(0)), std::string(62, 'x'));
  EXPECT_EQ(std::string(store.label(0)), std::string(62, 'x'));
  // Null is accepted as a text and replaces the long name with an empty one.
  store.registerParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, nullptr, nullptr, 1, 1, 4);
  EXPECT_STREQ(store.name(0), "");
}

TEST(ParameterStore, ResultsWithinOneStepOfZeroAreZero) {
  ParameterStore store(1);
  // -0.3 + k * 0.2 never lands on zero exactly; k = 1 gives about -0.1, k = 2 about 0.1.
  store.registerParameter(0, 0.0f, -0.3f, 0.9f, 0.2f, "", "p", 1, 1, 4);
  EXPECT_EQ(store.denormalise(0, 1.0f / 6.0f), 0.0f);
  // Step 2 gives -0.3 + 0.4 = 0.1, which is nearer to zero than one step of 0.2 and so snaps to 0.
  // Steps 0 and 3 give -0.3 and 0.3, which are further away and stay.
  EXPECT_EQ(store.denormalise(0, 2.0f / 6.0f), 0.0f);
  EXPECT_FLOAT_EQ(store.denormalise(0, 0.0f), -0.3f);
  EXPECT_FLOAT_EQ(store.denormalise(0, 3.0f / 6.0f), 0.3f);
}

TEST(ParameterStore, ChangeTracking) {
  ParameterStore store(3);
  for (int id = 0; id < 3; ++id) {
    store.registerParameter(id, 0.0f, 0.0f, 10.0f, 1.0f, "", "p", 1, 1, 4);
  }
  EXPECT_EQ(store.changedCount(), 3);
  EXPECT_EQ(store.takeValue(0), 0.0f);
  EXPECT_EQ(store.takeValue(1), 0.0f);
  EXPECT_EQ(store.takeValue(2), 0.0f);
  EXPECT_EQ(store.changedCount(), 0);

  store.setValue(1, 4.0f);
  store.setValue(1, 5.0f);
  // Two writes before a take raise one flag and count once; the taker sees only the later value.
  EXPECT_EQ(store.changedCount(), 1);
  EXPECT_TRUE(store.isChanged(1));
  EXPECT_EQ(store.peekValue(1), 5.0f);
  // Peeking leaves the flag for the real consumer, while the take below clears it.
  EXPECT_EQ(store.peekNormalised(1), 0.5f);
  EXPECT_TRUE(store.isChanged(1));
  EXPECT_EQ(store.takeNormalised(1), 0.5f);
  EXPECT_FALSE(store.isChanged(1));
  EXPECT_EQ(store.changedCount(), 0);

  // 0.26 * 10 = 2.6 rounds to step 3.
  store.setNormalised(2, 0.26f);
  EXPECT_EQ(store.peekValue(2), 3.0f);
  EXPECT_EQ(store.changedCount(), 1);

  // A silent write changes the value with no flag, so the count still holds only id 2.
  store.setValueSilently(0, 7.0f);
  EXPECT_EQ(store.peekValue(0), 7.0f);
  EXPECT_FALSE(store.isChanged(0));
  EXPECT_EQ(store.changedCount(), 1);

  // Every writer is held to the range, and a NaN changes nothing.
  store.setValue(0, 42.0f);
  EXPECT_EQ(store.peekValue(0), 10.0f);
  store.setValueSilently(0, -3.0f);
  EXPECT_EQ(store.peekValue(0), 0.0f);
  store.setValue(0, std::numeric_limits<float>::quiet_NaN());
  store.setValueSilently(0, std::numeric_limits<float>::quiet_NaN());
  store.setNormalised(0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(store.peekValue(0), 0.0f);
  // Infinity is limited like other large values; only NaN is ignored.
  store.setNormalised(0, std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.peekValue(0), 10.0f);

  // The earlier writes flagged id 0 beside id 2. The first clear brings the count from 2 to 1, and
  // the second finds nothing to clear.
  store.clearChanged(0);
  store.clearChanged(0);
  EXPECT_EQ(store.changedCount(), 1);
  store.markChanged(0);
  store.markChanged(0);
  EXPECT_EQ(store.changedCount(), 2);
  store.forceChanged(0);
  EXPECT_EQ(store.changedCount(), 2);
}

TEST(ParameterStore, MarkAllChangedSkipsUntracked) {
  DynamicsParameterTable store;
  for (int id = 0; id < store.count(); ++id) {
    if (store.isData(id)) {
      unsigned char block[kParamDataSize];
      // The data block is taken through its own call with size 0, meaning all of it, so the buffer
      // must hold the full block.
      store.takeData(id, block, 0, 0);
    } else {
      store.takeValue(id);
    }
  }
  EXPECT_EQ(store.changedCount(), 0);
  store.markAllChanged();
  EXPECT_EQ(store.changedCount(), 32);
  EXPECT_FALSE(store.isChanged(kParamSoftClip));
}

TEST(ParameterStore, DataBlocks) {
  ParameterStore store(3);
  store.registerParameter(0, 0.0f, 0.0f, 1.0f, 0.0f, "", "block", 1, 1, 16);
  store.registerParameter(1, 0.0f, 0.0f, 1.0f, 0.0f, "", "plain", 1, 1, 4);
  // Any size other than 4 makes a data parameter. A negative size has no bytes to offer, so its
  // size reads as 0.
  store.registerParameter(2, 0.0f, 0.0f, 1.0f, 0.0f, "", "negative", 1, 1, -5);
  EXPECT_TRUE(store.isData(0));
  EXPECT_FALSE(store.isData(1));
  EXPECT_TRUE(store.isData(2));
  EXPECT_EQ(store.dataSize(0), 16);
  EXPECT_EQ(store.dataSize(1), 4);
  EXPECT_EQ(store.dataSize(2), 0);

  unsigned char zeros[16] = {};
  unsigned char bytes[16];
  store.takeData(0, bytes, 0, 0);
  EXPECT_EQ(std::memcmp(bytes, zeros, 16), 0);
  EXPECT_FALSE(store.isChanged(0));

  const unsigned char part[4] = {1, 2, 3, 4};
  // The arguments after the pointer are size and offset, so this fills bytes 6 to 9; the
  // neighbours 5 and 10 are checked for spill.
  store.setData(0, part, 4, 6);
  EXPECT_TRUE(store.isChanged(0));
  unsigned char back[4] = {};
  store.getData(0, back, 4, 6);
  EXPECT_EQ(std::memcmp(back, part, 4), 0);
  store.getData(0, bytes, 0, 0);
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[6], 1);
  EXPECT_EQ(bytes[9], 4);
  EXPECT_EQ(bytes[10], 0);
  // Taking a part clears the flag of the whole block, as there is one flag per parameter and not
  // per byte.
  store.takeData(0, back, 4, 6);
  EXPECT_FALSE(store.isChanged(0));

  // Ranges outside the block, and parameters without one, are refused.
  const int before = store.changedCount();
  unsigned char big[32] = {};
  // In order: more than the 16 bytes, an end at 13 + 4 = 17, a negative offset, a negative size, a
  // parameter without a block, and a null source.
  store.setData(0, big, 17, 0);
  store.setData(0, big, 4, 13);
  store.setData(0, big, 4, -1);
  store.setData(0, big, -4, 0);
  store.setData(1, big, 0, 0);
  store.setData(0, nullptr, 0, 0);
  EXPECT_EQ(store.changedCount(), before);
  // The filler shows that a refused read leaves the destination alone instead of clearing it.
  std::memset(back, 0x55, 4);
  store.getData(0, back, 4, 13);
  store.getData(1, back, 4, 0);
  for (unsigned char b : back) EXPECT_EQ(b, 0x55);
}

TEST(ParameterStore, InvalidIdsDoNothing) {
  DynamicsParameterTable store;
  unsigned char bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // One past the last id and one below the first. Writers must leave the count at its initial 32,
  // and readers answer with 0, an empty text or null.
  for (int id : {33, -1}) {
    store.setValue(id, 1.0f);
    store.setNormalised(id, 1.0f);
    store.setValueSilently(id, 1.0f);
    store.setData(id, bytes, 4, 0);
    store.forceChanged(id);
    store.markChanged(id);
    store.clearChanged(id);
    store.registerParameter(id, 1.0f, 0.0f, 2.0f, 1.0f, "", "x", 1, 1, 4);
    EXPECT_EQ(store.changedCount(), 32) << id;
    EXPECT_EQ(store.takeValue(id), 0.0f);
    EXPECT_EQ(store.peekValue(id), 0.0f);
    EXPECT_EQ(store.takeNormalised(id), 0.0f);
    EXPECT_EQ(store.peekNormalised(id), 0.0f);
    EXPECT_EQ(store.normalise(id, 1.0f), 0.0f);
    EXPECT_EQ(store.denormalise(id, 1.0f), 0.0f);
    EXPECT_EQ(store.defaultValue(id), 0.0f);
    EXPECT_EQ(store.minimum(id), 0.0f);
    EXPECT_EQ(store.maximum(id), 0.0f);
    EXPECT_EQ(store.step(id), 0.0f);
    EXPECT_STREQ(store.name(id), "");
    EXPECT_STREQ(store.label(id), "");
    EXPECT_EQ(store.record(id), nullptr);
    EXPECT_FALSE(store.isChanged(id));
    EXPECT_FALSE(store.isData(id));
    EXPECT_EQ(store.dataSize(id), 0);
    store.getData(id, bytes, 4, 0);
    store.takeData(id, bytes, 4, 0);
    for (unsigned char b : bytes) EXPECT_EQ(b, 9);
  }
  EXPECT_EQ(store.changedCount(), 32);
}

TEST(ParameterStore, CoordinationFields) {
  ParameterStore store(1);
  store.setMeterRequest(false);
  EXPECT_FALSE(store.meterRequest());
  store.setMeterRequest(true);
  EXPECT_TRUE(store.meterRequest());

  // Lowering at 0 stays at 0, so a stray call cannot make a later raise count for nothing. Raises
  // nest: after two of them it takes two calls to get back to 0.
  store.lowerEditorReadDepth();
  EXPECT_EQ(store.editorReadDepth(), 0);
  store.raiseEditorReadDepth();
  store.raiseEditorReadDepth();
  EXPECT_EQ(store.editorReadDepth(), 2);
  store.lowerEditorReadDepth();
  store.lowerEditorReadDepth();
  store.lowerEditorReadDepth();
  EXPECT_EQ(store.editorReadDepth(), 0);

  store.lowerProgramLoadDepth();
  EXPECT_EQ(store.programLoadDepth(), 0);
  store.raiseProgramLoadDepth();
  EXPECT_EQ(store.programLoadDepth(), 1);
  store.lowerProgramLoadDepth();
  store.lowerProgramLoadDepth();
  EXPECT_EQ(store.programLoadDepth(), 0);
}

// A host thread writes parameters while the audio side takes them as the chain
// does: a scan of the flags only while changedCount is above 0. At the end of
// every round the taker, guided by changedCount alone, must hold the last value
// written to every parameter, with no flag left set and the count back at 0.
TEST(ParameterStore, NoChangeIsLostBetweenWriterAndTaker) {
  // Ranges wide enough for every count the writer reaches, since the store
  // limits values to them.
  ParameterStore store(kHostParameterCount);
  // The writer ends at 1000 * 500 = 500000, well inside the range and below 2^24, so float holds
  // each sequence number exactly.
  for (int id = 0; id < kHostParameterCount; ++id)
    store.registerParameter(id, 0.0f, 0.0f, 1e7f, 0.0f, "", "p", 1, 1, 4);
  std::vector<int> ids;
  for (int id = 0; id < kHostParameterCount; ++id) ids.push_back(id);
  for (int id : ids) store.takeValue(id);
  // The baseline for the counts below. Each registered id has just been taken, so it is 0 here.
  const int others = store.changedCount();  // id 29 and the meters, never touched here
  const int idCount = static_cast<int>(ids.size());

  constexpr int kRounds = 1000;
  constexpr int kWritesPerRound = 500;
  // The two threads run in lockstep by round: the writer publishes a finished round in written and
  // then waits until checked shows the same number. A negative checked tells it to give up.
  std::atomic<int> written{0};
  std::atomic<int> checked{0};

  std::thread writer([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kWritesPerRound; ++i) {
        // Starts at 1 and only grows, so the values written to one id rise over time and a stale
        // one can be recognised.
        const int sequence = round * kWritesPerRound + i + 1;
        store.setValue(ids[sequence % idCount], static_cast<float>(sequence));
      }
      written.store(round + 1, std::memory_order_release);
      int c;
      while ((c = checked.load(std::memory_order_acquire)) != round + 1) {
        if (c < 0) return;
        std::this_thread::yield();
      }
    }
  });

  std::vector<float> taken(ids.size(), 0.0f);
  int failures = 0;
  auto pass = [&] {
    // Trusts the count on purpose: a flag raised without its count would be passed over here and
    // show up as a missing value.
    if (store.changedCount() - others <= 0) return;
    for (int k = 0; k < idCount; ++k) {
      if (!store.isChanged(ids[k])) continue;
      const float v = store.takeValue(ids[k]);
      if (v < taken[k]) ++failures;  // a taken value never goes back
      taken[k] = v;
    }
  };

  for (int round = 0; round < kRounds; ++round) {
    while (written.load(std::memory_order_acquire) != round + 1) pass();
    int drains = 0;
    // The writer is waiting by now, so the count must reach the baseline. The limit of ten passes
    // turns a wrong count into a failure and not an endless loop.
    while (store.changedCount() - others > 0 && drains < 10) {
      pass();
      ++drains;
    }
    EXPECT_EQ(store.changedCount(), others) << "round " << round;
    for (int k = 0; k < idCount; ++k) {
      // Steps back from the round's last sequence number to the latest one that was written to
      // index k.
      int last = (round + 1) * kWritesPerRound;
      while (last % idCount != k) --last;
      EXPECT_EQ(taken[k], static_cast<float>(last)) << "round " << round << " id " << ids[k];
      EXPECT_FALSE(store.isChanged(ids[k])) << "round " << round << " id " << ids[k];
    }
    if (::testing::Test::HasFailure()) {
      // Releases the waiting writer, which would otherwise spin for ever and block the join below.
      checked.store(-1, std::memory_order_release);
      break;
    }
    checked.store(round + 1, std::memory_order_release);
  }
  writer.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace

namespace {

// Leaves every id flagged, since registering a tracked parameter marks it changed.
void registerTracked(ParameterStore& store) {
  for (int id = 0; id < store.count(); ++id) store.registerParameter(id, 0.0f, 0.0f, 1e9f, 0.0f, "", "p", 1, 1, 4);
}

TEST(ParameterStore, ChangesAreTakenOnceAndNotDuringALoad) {
  ParameterStore store(4);
  registerTracked(store);
  // Returns the flags that were set among those asked for, and clears exactly these.
  EXPECT_EQ(store.takeChanges(ParameterStore::bit(1) | ParameterStore::bit(3)),
            ParameterStore::bit(1) | ParameterStore::bit(3));
  EXPECT_EQ(store.changedCount(), 2);  // ids 0 and 2 were not asked for
  EXPECT_EQ(store.takeChanges(ParameterStore::bit(1)), 0u);
  // takeValue and clearChanged clear their id's bit; clearing twice counts once.
  store.takeValue(0);
  store.clearChanged(0);
  EXPECT_EQ(store.changedCount(), 1);
  EXPECT_EQ(store.takeChanges(~std::uint64_t{0}), ParameterStore::bit(2));
  EXPECT_EQ(store.changedCount(), 0);

  store.raiseProgramLoadDepth();
  store.setValue(1, 5.0f);
  // While a load is open the take returns nothing but leaves the flags set, so the change is
  // delivered after the depth is lowered.
  EXPECT_EQ(store.takeChanges(~std::uint64_t{0}), 0u);
  EXPECT_TRUE(store.isChanged(1));
  store.lowerProgramLoadDepth();
  EXPECT_EQ(store.takeChanges(~std::uint64_t{0}), ParameterStore::bit(1));

  // The meters are claimed only when asked for and while the editor is not
  // reading them; a claim answers the request.
  EXPECT_TRUE(store.claimMeterUpdate());
  EXPECT_FALSE(store.claimMeterUpdate());
  store.raiseEditorReadDepth();
  store.setMeterRequest(true);
  EXPECT_FALSE(store.claimMeterUpdate());
  store.lowerEditorReadDepth();
  // The claim refused above did not use up the request, so it succeeds without a new one once the
  // editor is done.
  EXPECT_TRUE(store.claimMeterUpdate());
}

// Loads of whole programs on one thread, an audio side taking changes once per
// block on another: every take holds either nothing or the whole program, never
// part of one.
TEST(ParameterStore, NoHalfProgramIsTaken) {
  ParameterStore store(kHostParameterCount);
  registerTracked(store);
  const std::uint64_t all = (std::uint64_t{1} << kHostParameterCount) - 1;
  // Clears the flags left by registration, so that what is taken later comes from a load.
  store.takeChanges(all);
  constexpr int kLoads = 20000;
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int load = 1; load <= kLoads; ++load) {
      store.raiseProgramLoadDepth();
      for (int id = 0; id < kHostParameterCount; ++id) store.setValue(id, static_cast<float>(load));
      store.lowerProgramLoadDepth();
    }
    done.store(true, std::memory_order_release);
  });
  int partial = 0, whole = 0;
  float last = 0.0f;
  bool finished = false;
  while (!finished) {
    // Read before the take. The other way round, a last load could finish between an empty take
    // and this read, and the loop would end without taking it.
    finished = done.load(std::memory_order_acquire);
    const std::uint64_t taken = store.takeChanges(all);
    if (taken == 0) continue;
    // Several loads may merge into one take, which is fine; a mask with some bits missing means a
    // load was seen halfway.
    if (taken != all) ++partial;
    ++whole;
    const float v = store.peekValue(0);
    // The loader may already be writing the next program when the value is read, so only the order
    // can be checked, not an exact load number.
    EXPECT_GE(v, last);
    last = v;
  }
  loader.join();
  EXPECT_EQ(partial, 0) << "of " << whole << " takes";
  // The final take follows the end of the last load, so its value must have arrived, however many
  // loads were merged before it.
  EXPECT_EQ(last, static_cast<float>(kLoads));
  EXPECT_EQ(store.changedCount(), 0);
}

}  // namespace
