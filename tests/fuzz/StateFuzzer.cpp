// libFuzzer target: arbitrary bytes handed to setStateInformation must never crash, hang or
// leave a setting outside its range.
#include "support/StateInvariants.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Deliberately never destroyed: libFuzzer ends the run through exit(), and JUCE's shutdown
    // would then run after the static objects it relies on are gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI;
    static auto* proc = new TarvixAudioProcessor;
    (void)juce;
    proc->setStateInformation(data, static_cast<int>(size));
    const auto bad = tarvix::test::firstSettingOutOfRange(*proc);
    if (!bad.empty())
    {
        std::fprintf(stderr, "setting out of range after restore: %s\n", bad.c_str());
        std::abort();
    }
    return 0;
}
