// Writes real chunks into a folder, as seeds for the chunk fuzzer: the
// defaults, and program and bank chunks of instances with varied settings. Each
// file starts with the fuzzer's selector byte (program or bank, exact size).

#include <cstdio>
#include <string>

#include "FuzzInstance.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  for (int variant = 0; variant < 12; ++variant) {
    fuzz::Instance instance;
    EffectDescriptor* d = instance.descriptor();
    for (std::int32_t id = 0; id < 29; ++id)
      if (variant > 0) d->setParameter(d, id, static_cast<float>((id * 7 + variant * 3) % 11) / 10.0f);
    char name[32];
    std::snprintf(name, sizeof name, "Seed %d", variant);
    instance.dispatch(kOpSetProgramName, 0, 0, name);
    for (bool program : {true, false}) {
      const std::vector<unsigned char> chunk = instance.chunk(program);
      const std::string path = folder + "/seed-" + std::to_string(variant) + (program ? "-program" : "-bank");
      std::FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return 1;
      const unsigned char selector = program ? 1 : 0;
      std::fwrite(&selector, 1, 1, f);
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      std::fclose(f);
      ++written;
    }
  }
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return 0;
}
