#include "model/FreqShiftNormMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

using namespace tarvix;

namespace
{
KnobMapSettings original(float fineNeg = 250.0f, float finePos = 250.0f)
{
    KnobMapSettings s;
    s.originalFineNegHz = fineNeg;
    s.originalFinePosHz = finePos;
    return s;
}

KnobMapSettings custom(float lo, float hi, float negCurve = 0.0f, float posCurve = 0.0f)
{
    KnobMapSettings s;
    s.customKnobMode = true;
    s.customMinHz = lo;
    s.customMaxHz = hi;
    s.customNegCurveAmount = negCurve;
    s.customPosCurveAmount = posCurve;
    return s;
}

struct MappingCase
{
    const char* name;
    KnobMapSettings map;
    float hz;
    float position;
};

void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << c.name << " " << c.hz << " Hz <-> " << c.position;
}
} // namespace

class KnobMappingTable : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(KnobMappingTable, HzAndPositionCorrespond)
{
    const auto& c = GetParam();
    EXPECT_NEAR(mapToKnob(c.map, c.hz), c.position, 1e-6f) << c.name;
    EXPECT_NEAR(mapFromKnob(c.map, c.position), c.hz, 1e-3f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Mapping, KnobMappingTable,
    ::testing::Values(
        // Original mode with the default 250 Hz fine zones: half the throw covers -250..+250 Hz.
        MappingCase{"original centre", original(), 0.0f, 0.5f},
        MappingCase{"original -fine edge", original(), -250.0f, 0.25f},
        MappingCase{"original +fine edge", original(), 250.0f, 0.75f},
        MappingCase{"original min", original(), -5000.0f, 0.0f},
        MappingCase{"original max", original(), 5000.0f, 1.0f},
        MappingCase{"original outer zone", original(), 2625.0f, 0.875f},
        MappingCase{"original inner zone", original(), -125.0f, 0.375f},
        // Degenerate widths leave that side a plain linear half.
        MappingCase{"unsplit width 0", original(0.0f, 0.0f), -2500.0f, 0.25f},
        MappingCase{"unsplit width 0.5", original(0.5f, 0.5f), 2500.0f, 0.75f},
        MappingCase{"unsplit width 4999.5", original(4999.5f, 4999.5f), -5000.0f, 0.0f},
        MappingCase{"unsplit width 5000", original(5000.0f, 5000.0f), 2500.0f, 0.75f},
        MappingCase{"negative width is unsplit", original(-300.0f, -300.0f), -2500.0f, 0.25f},
        MappingCase{"one side split only", original(0.0f, 1000.0f), 1000.0f, 0.75f},
        // Custom mode, linear halves.
        MappingCase{"custom min", custom(-20.0f, 20.0f), -20.0f, 0.0f},
        MappingCase{"custom -half", custom(-20.0f, 20.0f), -10.0f, 0.25f},
        MappingCase{"custom centre", custom(-20.0f, 20.0f), 0.0f, 0.5f},
        MappingCase{"custom +half", custom(-20.0f, 20.0f), 10.0f, 0.75f},
        MappingCase{"custom max", custom(-20.0f, 20.0f), 20.0f, 1.0f},
        MappingCase{"custom asymmetric", custom(-100.0f, 20.0f), -50.0f, 0.25f},
        // A range narrower than +-1 Hz is widened to +-1 Hz.
        MappingCase{"custom narrow range", custom(-0.5f, 0.5f), 1.0f, 1.0f},
        MappingCase{"custom narrow range low", custom(-0.5f, 0.5f), -1.0f, 0.0f}));

TEST(KnobMapping, OutOfRangeInputIsClamped)
{
    EXPECT_FLOAT_EQ(mapToKnob(custom(-20.0f, 20.0f), -30.0f), 0.0f);
    EXPECT_FLOAT_EQ(mapToKnob(custom(-20.0f, 20.0f), 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(mapToKnob(original(), 9000.0f), 1.0f);
    EXPECT_FLOAT_EQ(mapFromKnob(original(), -0.5f), -5000.0f);
    EXPECT_FLOAT_EQ(mapFromKnob(original(), 1.5f), 5000.0f);
}

TEST(KnobMapping, CurveAmountShapesThePositiveHalf)
{
    // Amount +1 (exponent 16) rises fast: a quarter of the throw is almost the full maximum;
    // amount -1 is the mirror image and stays almost at 0.
    const float hi = 20.0f;
    EXPECT_NEAR(mapFromKnob(custom(-20.0f, hi, 0.0f, 1.0f), 0.75f), hi * (1.0f - std::pow(0.5f, 16.0f)),
                1e-4f);
    EXPECT_NEAR(mapFromKnob(custom(-20.0f, hi, 0.0f, -1.0f), 0.75f), hi * std::pow(0.5f, 16.0f), 1e-6f);
    // The centre stays exactly 0 Hz whatever the curves.
    EXPECT_EQ(mapFromKnob(custom(-20.0f, hi, 1.0f, -1.0f), 0.5f), 0.0f);
}

TEST(KnobMapping, CurvePairsAreInverses)
{
    // In double precision (the on-screen knob) the pair inverts to within rounding across the throw.
    // Steep curves (exponent up to 16) saturate near the ends where (1 - u)^k drops below the
    // number format's resolution, so those are checked from the Hz side below.
    for (double amount : {-0.5, -0.2, 0.0, 0.3, 0.5})
    {
        const auto knob = custom(-20.0f, 20.0f, static_cast<float>(amount), static_cast<float>(amount));
        for (double p = 0.0; p <= 1.0; p += 1.0 / 40.0)
            EXPECT_NEAR(knobHzToProportion(knob, -20.0, 20.0, knobProportionToHz(knob, -20.0, 20.0, p)), p, 1e-6)
                << "amount " << amount << " position " << p;
    }
    for (float u = 0.0f; u <= 0.9f; u += 0.05f)
        EXPECT_NEAR(curveUnshape(curveShape(u, 0.3f), 0.3f), u, 1e-4f) << u;
}

TEST(KnobMapping, HzRoundTripsInEveryMode)
{
    const std::vector<KnobMapSettings> maps{original(),
                                            original(0.0f, 0.0f),
                                            original(40.0f, 3000.0f),
                                            custom(-20.0f, 20.0f),
                                            custom(-300.0f, 1200.0f, 1.0f, -1.0f),
                                            custom(-300.0f, 1200.0f, -0.6f, 0.8f)};
    for (const auto& map : maps)
    {
        const float lo = map.customKnobMode ? map.customMinHz : -5000.0f;
        const float hi = map.customKnobMode ? map.customMaxHz : 5000.0f;
        for (int i = 0; i <= 200; ++i)
        {
            const float hz = lo + (hi - lo) * static_cast<float>(i) / 200.0f;
            EXPECT_NEAR(mapFromKnob(map, mapToKnob(map, hz)), hz, std::max(5e-3f, std::abs(hz) * 1e-4f))
                << "custom=" << map.customKnobMode << " " << hz << " Hz";
        }
    }
}

TEST(KnobMapping, PositionRoundTripsWhereTheCurveIsResolvable)
{
    const std::vector<KnobMapSettings> maps{original(), original(0.0f, 0.0f), original(40.0f, 3000.0f),
                                            custom(-20.0f, 20.0f), custom(-300.0f, 1200.0f, 0.2f, -0.2f)};
    for (const auto& map : maps)
        for (float p = 0.0f; p <= 1.0f; p += 1.0f / 50.0f)
            EXPECT_NEAR(mapToKnob(map, mapFromKnob(map, p)), p, 2e-4f)
                << "custom=" << map.customKnobMode << " position " << p;
}

TEST(KnobMapping, KnobVariantAgreesWithTheParameter)
{
    // The on-screen knob uses the same formulas in double precision with its own range ends; with
    // the ends the editor gives it, both must land on the same Hz for every position.
    const auto settings = custom(-35.0f, 80.0f, 0.25f, -0.75f);
    const auto originalKnob = original(-250.0f); // a sign on a fine width must not matter
    for (double p = 0.0; p <= 1.0; p += 1.0 / 32.0)
    {
        EXPECT_NEAR(knobProportionToHz(settings, -35.0, 80.0, p), mapFromKnob(settings, static_cast<float>(p)),
                    1e-3);
        EXPECT_NEAR(knobProportionToHz(originalKnob, -5000.0, 5000.0, p),
                    mapFromKnob(original(), static_cast<float>(p)), 1e-2);
        EXPECT_NEAR(knobHzToProportion(originalKnob, -5000.0, 5000.0,
                                       knobProportionToHz(originalKnob, -5000.0, 5000.0, p)),
                    p, 1e-9);
    }
}

TEST(KnobMapping, SharedMapPublishesWholeSettings)
{
    FreqShiftNormMap shared;
    EXPECT_FLOAT_EQ(mapToKnob(shared, 250.0f), 0.75f);
    shared.store(custom(-20.0f, 20.0f));
    EXPECT_FLOAT_EQ(mapToKnob(shared, 10.0f), 0.75f);
    EXPECT_FLOAT_EQ(mapFromKnob(shared, 0.25f), -10.0f);
}
