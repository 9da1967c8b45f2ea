// A screen reader can name every control the user can press, and reads the shift in Hz. JUCE
// hands accessibility handlers only to components on screen, so the editor is put in a window on
// the virtual display.
#include "support/ViewSettingsEdit.h"
#include "ui/editor/EditorTestSupport.h"

class EditorAccessibilityTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
    }
};

namespace
{
juce::AccessibilityHandler* handlerOf(juce::Component& c)
{
    return c.getAccessibilityHandler();
}
} // namespace

TEST_F(EditorAccessibilityTest, EveryPressableControlHasATitle)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.showMainFreqSplitter = true; });
    model().setDetectedCents(5.0f);
    ui().tick();
    // The editor's controls, and those of the views that hold controls without taking clicks.
    std::vector<juce::Component*> controls;
    for (auto* c : editor->getChildren())
    {
        bool clicksSelf = false, clicksChildren = false;
        c->getInterceptsMouseClicks(clicksSelf, clicksChildren);
        if (!clicksSelf && clicksChildren)
            for (auto* inner : c->getChildren())
                controls.push_back(inner);
        else
            controls.push_back(c);
    }
    int checked = 0;
    for (auto* c : controls)
    {
        bool clicksSelf = false, clicksChildren = false;
        c->getInterceptsMouseClicks(clicksSelf, clicksChildren);
        if (!c->isVisible() || c->getBounds().isEmpty() || !clicksSelf)
            continue;
        if (dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr || dynamic_cast<juce::TooltipWindow*>(c) != nullptr)
            continue;
        SCOPED_TRACE(c->getTitle() + " " + typeid(*c).name());
        auto* handler = handlerOf(*c);
        ASSERT_NE(handler, nullptr);
        EXPECT_FALSE(handler->getTitle().isEmpty());
        ++checked;
    }
    EXPECT_GE(checked, 14);
}

TEST_F(EditorAccessibilityTest, KnobAndGlassReadTheShiftInHz)
{
    model().setShiftHz(12.5f);
    ui().tick();
    auto* knob = handlerOf(ui().knob());
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knob->getValueInterface(), nullptr);
    EXPECT_TRUE(knob->getValueInterface()->getCurrentValueAsString().endsWith("Hz"));
    EXPECT_TRUE(knob->getValueInterface()->getCurrentValueAsString().contains("12.5"));

    auto* glass = handlerOf(ui().hzReadout());
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->getTitle(), "Frequency shift");
    ASSERT_NE(glass->getValueInterface(), nullptr);
    EXPECT_TRUE(glass->getValueInterface()->getCurrentValueAsString().contains("12.5"));
    EXPECT_TRUE(glass->getValueInterface()->getCurrentValueAsString().endsWith("Hz"));
}
