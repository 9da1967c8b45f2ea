// libFuzzer target for the .more importer. Run from a clang build directory, e.g.
//   tarvix_fuzz_motionrec_import -max_total_time=600 -malloc_limit_mb=64 corpus-work
//   tests/fuzz/corpus/motionrec
// Any broken promise of the importer (see importAndCheck) aborts with its description.
#include "motionrec/MotionRecTestSupport.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tarvix::MotionRecEngine engine;
    static const bool seeded = []
    {
        tarvix::test::seedDistinctiveState(engine);
        return true;
    }();
    (void)seeded;

    const auto fault = tarvix::test::importAndCheck(engine, data, size);
    if (!fault.empty())
    {
        std::fprintf(stderr, "MotionRec import fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
