#pragma once

#include <string>

// Accuracy checks state their floors as counts (what was measured on the clip set when the floor
// was set, less one) and their ceilings for wrong answers as counts too. A passing run must still
// show how far above its floor each figure is, and ctest keeps the output of passing tests to
// itself: every check is therefore also written as a line to
// <build>/artefacts/floors/<test>.txt, which `make test` prints at the end of the run.
namespace tarvix::test
{

// EXPECTs at least `floor` of `total`; the message names the measured count beside the floor.
void expectCountAtLeast(const std::string& what, int measured, int total, int floor);

// EXPECTs at most `ceiling` of `total` (a count of wrong answers, usually zero).
void expectCountAtMost(const std::string& what, int measured, int total, int ceiling);

// EXPECTs value <= limit for a figure that is no count (a median error, a level).
void expectValueAtMost(const std::string& what, double value, double limit, const std::string& unit);

} // namespace tarvix::test
