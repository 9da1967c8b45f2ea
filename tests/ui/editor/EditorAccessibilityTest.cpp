// A screen reader can name every control the user can press, and reads the shift in Hz.
#include "EditorTestSupport.h"

using EditorAccessibilityTest = EditorTest;

// Only the editor's direct children are walked; a child counts when visible, with a non-empty area
// and taking clicks itself, minus the resize corner and tooltip window, and each counted one needs
// a titled handler.
TEST_F(EditorAccessibilityTest, EveryPressableControlHasATitle)
{
    view().showMainFreqSplitter = true;
    model().setDetectedCents(5.0f);
    ui().tick();
    int checked = 0;
    for (auto* c : editor->getChildren())
    {
        bool clicksSelf = false, clicksChildren = false;
        c->getInterceptsMouseClicks(clicksSelf, clicksChildren);
        if (!c->isVisible() || c->getBounds().isEmpty() || !clicksSelf)
            continue;
        if (dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr || dynamic_cast<juce::TooltipWindow*>(c) != nullptr)
            continue;
        // The trace names a failing control by its title and type.
        SCOPED_TRACE(c->getTitle() + " " + typeid(*c).name());
        auto* handler = c->getAccessibilityHandler();
        ASSERT_NE(handler, nullptr);
        EXPECT_FALSE(handler->getTitle().isEmpty());
        ++checked;
    }
    // At least 14 counted keeps the filter from skipping everything and passing empty.
    EXPECT_GE(checked, 14);
}

TEST_F(EditorAccessibilityTest, KnobAndGlassReadTheShiftInHz)
{
    // Both the knob and the Hz readout must render 12.5 with a Hz suffix through their value
    // interfaces.
    model().setShiftHz(12.5f);
    ui().tick();
    auto* knob = ui().knob().getAccessibilityHandler();
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knob->getValueInterface(), nullptr);
    EXPECT_TRUE(knob->getValueInterface()->getCurrentValueAsString().endsWith("Hz"));
    EXPECT_TRUE(knob->getValueInterface()->getCurrentValueAsString().contains("12.5"));

    auto* glass = ui().hzReadout().getAccessibilityHandler();
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->getTitle(), "Frequency shift");
    ASSERT_NE(glass->getValueInterface(), nullptr);
    EXPECT_TRUE(glass->getValueInterface()->getCurrentValueAsString().contains("12.5"));
    EXPECT_TRUE(glass->getValueInterface()->getCurrentValueAsString().endsWith("Hz"));
}
