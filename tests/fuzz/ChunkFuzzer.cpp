// Set-chunk with arbitrary bytes. The first byte chooses a program or a bank
// chunk and whether the size is the one expected or whatever the input gives.
// Afterwards every parameter reads within 0..1, and what get-chunk hands out
// loads into another instance and comes back bit for bit.

#include <cstring>

#include "FuzzInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Two instances kept for speed. A program chunk replaces the whole current
  // program and a bank chunk the whole bank, and program 0 is made current
  // first, so every finding reproduces from its input alone.
  static fuzz::Instance target;
  static fuzz::Instance copy;
  const bool program = (data[0] & 1) != 0;
  const bool exactSize = (data[0] & 2) != 0;
  std::vector<unsigned char> chunk(data + 1, data + size);
  if (exactSize) chunk.resize(program ? 556 : 5560, 0);
  target.dispatch(kOpSetProgram, 0, 0);
  copy.dispatch(kOpSetProgram, 0, 0);
  const bool bankLoaded = !program && chunk.size() == 5560;

  target.dispatch(kOpLoadChunk, program ? 1 : 0, static_cast<XfpWord>(chunk.size()),
                  chunk.empty() ? nullptr : chunk.data());
  if (bankLoaded && (data[0] & 4) != 0) target.dispatch(kOpSetProgram, 0, data[0] >> 4);
  target.checkParameters();

  for (bool asProgram : {true, false}) {
    // The bank round trip only where the input gave the whole bank.
    if (!asProgram && !bankLoaded) continue;
    std::vector<unsigned char> out = target.chunk(asProgram);
    copy.dispatch(kOpLoadChunk, asProgram ? 1 : 0, static_cast<XfpWord>(out.size()), out.data());
    copy.checkParameters();
    const std::vector<unsigned char> back = copy.chunk(asProgram);
    if (back != out) {
      for (std::size_t i = 0; i < out.size(); ++i)
        if (back[i] != out[i]) {
          std::fprintf(stderr, "first difference at byte %zu (block %zu, offset %zu)\n", i, i / 556, i % 556);
          break;
        }
      fuzz::fail("a chunk handed out does not come back as it went");
    }
    if (target.chunk(asProgram) != out) fuzz::fail("get-chunk is not stable");
  }
  char name[256];
  std::memset(name, 0x5A, sizeof name);
  target.dispatch(kOpGetProgramName, 0, 0, name);
  if (!std::memchr(name, 0, kProgramNameTextLimit)) fuzz::fail("program name without terminator");
  for (std::size_t i = kProgramNameTextLimit; i < sizeof name; ++i)
    if (static_cast<unsigned char>(name[i]) != 0x5A) fuzz::fail("program name beyond its limit");
  return 0;
}
