#include "Loudness.h"

// The Windows host has no loudness library: nothing is measured.
struct LoudnessMeter::State {};

LoudnessMeter::LoudnessMeter(int, int) : state_(new State) {}
LoudnessMeter::~LoudnessMeter() = default;
bool LoudnessMeter::available() { return false; }
void LoudnessMeter::add(const float*, std::int64_t) {}
LoudnessFigures LoudnessMeter::figures() { return {}; }
