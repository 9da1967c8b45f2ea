#include "support/ViewSettingsEdit.h"
#include "ui/bench/Snapshot.h"
#include "ui/bench/UiEvents.h"
#include "ui/editor/SettingsTestAccess.h"

#include <cmath>

namespace
{
//==============================================================================
// In the editor.
class EditorHover : public EditorTest
{
protected:
    SettingsTestAccess access() { return SettingsTestAccess(*editor); }

    void hoverOver(juce::Component& c)
    {
        const auto centre = editor->getLocalArea(&c, c.getLocalBounds()).getCentre();
        tarvix::uitest::MouseDriver(*editor).move(centre.toFloat());
    }

    void wait(double ms)
    {
        clockMs += ms;
        ui().tick();
    }

    // Opens the card in its own window (beside the default-size editor) and rests the mouse on a
    // control of it until its tip shows.
    SettingsOverlay& cardShowingTipOf(juce::Component& (*controlOf)(SettingsPanel&))
    {
        tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
        access().open();
        EXPECT_TRUE(access().inOwnWindow());
        auto& overlay = *access().overlay();
        auto& control = controlOf(overlay.getPanel());
        overlay.getHoverHelp().update(overlay.getLocalArea(&control, control.getLocalBounds()).getCentre());
        wait(800);
        EXPECT_FALSE(overlay.getHoverHelp().getTipBounds().isEmpty());
        return overlay;
    }
};

TEST_F(EditorHover, NothingShowsWhileTheOptionIsOff)
{
    ASSERT_FALSE(view().load().tooltipsEnabled);
    hoverOver(access().detectButton());
    wait(1000);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty());
    EXPECT_TRUE(access().hover().getPendingText().isEmpty());
}

TEST_F(EditorHover, DetectButtonTipAppearsAfter700MsCentredBelowIt)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    hoverOver(access().detectButton());
    auto& hover = access().hover();
    EXPECT_TRUE(hover.getPendingText().startsWith("Detect key\n"));

    wait(650);
    EXPECT_TRUE(hover.getTipBounds().isEmpty()) << "not before 700 ms";
    wait(60);
    const auto tip = hover.getTipBounds();
    ASSERT_FALSE(tip.isEmpty());
    const auto button = access().detectButton().getBounds(); // a child of the editor itself
    EXPECT_EQ(tip.getY(), button.getBottom() + 6);
    EXPECT_EQ(hover.getShownText(), hover.getPendingText());

    // At scale 1: 13 px text, 8 px and 7 px padding; five lines of text, the longest wrapped.
    const auto layout = HoverHelp::layOutText(hover.getShownText(), 400.0f, 13.0f);
    EXPECT_GE(layout.getNumLines(), 5);
    EXPECT_EQ(tip.getHeight(), static_cast<int>(std::ceil(layout.getHeight())) + 14);

    // Drawn: black inside, grey outline.
    const auto image = tarvix::uitest::snapshot(*editor);
    EXPECT_TRUE(tarvix::uitest::isNear(tarvix::uitest::pixel(image, tip.getX(), tip.getCentreY()),
                                       juce::Colour(0xff555555), 2));
    EXPECT_TRUE(tarvix::uitest::isNear(tarvix::uitest::pixel(image, tip.getX() + 3, tip.getY() + 3),
                                       juce::Colours::black, 2));
}

TEST_F(EditorHover, ShortEditorPutsTheTipAboveTheControl)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    editor->setSize(1600, 280); // wide and short: the knob reaches the bottom
    hoverOver(access().knob());
    wait(800);
    const auto tip = access().hover().getTipBounds();
    ASSERT_FALSE(tip.isEmpty());
    auto& knob = access().knob();
    EXPECT_LE(tip.getBottom(), editor->getLocalArea(&knob, knob.getLocalBounds()).getY() - 6);
}

TEST_F(EditorHover, TipScalesWithTheEditor)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    editor->setSize(1040, 744); // twice the default: 19.5 px text, 16 and 14 px padding
    hoverOver(access().detectButton());
    wait(800);
    const auto tip = access().hover().getTipBounds();
    const auto layout = HoverHelp::layOutText(access().hover().getShownText(), 400.0f, 19.5f);
    EXPECT_EQ(tip.getHeight(), static_cast<int>(std::ceil(layout.getHeight())) + 28);
    EXPECT_EQ(tip.getWidth(), static_cast<int>(std::ceil(layout.getWidth())) + 32);
}

TEST_F(EditorHover, PressAndDragSilenceTheTipUntilTheReleaseRestartsTheDelay)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    auto& knob = access().knob();
    hoverOver(knob);
    wait(800);
    ASSERT_FALSE(access().hover().getTipBounds().isEmpty());

    auto& forwarder = access().forwarder();
    forwarder.mouseDown(listenerEvent(knob, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty());
    forwarder.mouseDrag(listenerEvent(knob, {10.0f, 30.0f}, juce::ModifierKeys::leftButtonModifier, true));
    hoverOver(knob);
    wait(2000);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty()) << "no tip while dragging";

    forwarder.mouseUp(listenerEvent(knob, {10.0f, 30.0f}));
    hoverOver(knob);
    wait(400);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty()) << "the release restarts the delay";
    wait(400);
    EXPECT_FALSE(access().hover().getTipBounds().isEmpty());
}

TEST_F(EditorHover, PressingAComboBoxDoesNotSilenceTheHelp)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    auto& box = access().setToKeyBox();
    access().forwarder().mouseDown(listenerEvent(box, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(access().hover().isSuppressed());
    hoverOver(box);
    wait(800);
    EXPECT_FALSE(access().hover().getTipBounds().isEmpty());
}

TEST_F(EditorHover, TurningTheOptionOffInTheSettingsRemovesTheTipAtOnce)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    editor->setSize(700, 400);
    access().open();
    auto& toggle = access().panel().tooltipsRow.toggle;
    hoverOver(toggle);
    wait(800);
    ASSERT_FALSE(access().hover().getTipBounds().isEmpty()) << "the card's own rows explain themselves";
    EXPECT_TRUE(access().hover().getShownText().startsWith("Tooltips\n"));

    tarvix::uitest::MouseDriver(toggle).click({4.0f, 4.0f});
    EXPECT_FALSE(view().load().tooltipsEnabled);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty());
    EXPECT_TRUE(access().hover().getShownText().isEmpty());
}

TEST_F(EditorHover, TheCardInItsOwnWindowShowsItsOwnTips)
{
    auto& overlay = cardShowingTipOf([](SettingsPanel& p) -> juce::Component& { return p.bandLabel; });
    const auto tip = overlay.getHoverHelp().getTipBounds();
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_TRUE(overlay.getLocalBounds().contains(tip));
    EXPECT_TRUE(overlay.getHoverHelp().getShownText().startsWith("Band\n"));
}

// The mouse leaves the window from a control: the control and its listeners hear of it, the editor
// itself does not (it was left when the control was entered).
TEST_F(EditorHover, LeavingTheWindowStraightFromAControlRemovesTheTip)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    auto& detect = access().detectButton();
    hoverOver(detect);
    wait(800);
    ASSERT_FALSE(access().hover().getTipBounds().isEmpty());
    // No mouse is over anything here, so the editor is left as well.
    access().forwarder().mouseExit(listenerEvent(detect, {-5.0f, -5.0f}));
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty());
    EXPECT_TRUE(access().hover().getPendingText().isEmpty()) << "nothing comes back after the delay";
    wait(800);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty());
}

TEST_F(EditorHover, TheCardsOwnWindowLosesItsTipWhenTheMouseLeavesFromARow)
{
    auto& overlay = cardShowingTipOf([](SettingsPanel& p) -> juce::Component& { return p.tooltipsRow.toggle; });
    overlay.getHoverForwarder().mouseExit(listenerEvent(overlay.getPanel().tooltipsRow.toggle, {-5.0f, -5.0f}));
    EXPECT_TRUE(overlay.getHoverHelp().getTipBounds().isEmpty());
}

// A popup (the knob's menu, a box's list, an alert) is modal while it is open: the tip goes at the
// next tick and none comes up while it stays open, in the editor and in the card's own window.
TEST_F(EditorHover, APopupOpeningRemovesTheTipAndNoneShowsWhileItIsOpen)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.tooltipsEnabled = true; });
    auto& knob = access().knob();
    hoverOver(knob);
    wait(800);
    ASSERT_FALSE(access().hover().getTipBounds().isEmpty());

    juce::Component popup;
    popup.enterModalState(false);
    wait(41);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty()) << "gone at the next tick";
    hoverOver(knob);
    wait(2000);
    EXPECT_TRUE(access().hover().getTipBounds().isEmpty()) << "none while the popup is open";
    popup.exitModalState(0);
    hoverOver(access().detectButton());
    wait(800);
    EXPECT_FALSE(access().hover().getTipBounds().isEmpty()) << "back once it has closed";

    auto& overlay = cardShowingTipOf([](SettingsPanel& p) -> juce::Component& { return p.bandLabel; });
    juce::Component list;
    list.enterModalState(false); // above the card, which is modal itself
    wait(41);
    EXPECT_TRUE(overlay.getHoverHelp().getTipBounds().isEmpty()) << "a list of the card hides the card's tip";
    auto& label = overlay.getPanel().bandLabel;
    overlay.getHoverHelp().update(overlay.getLocalArea(&label, label.getLocalBounds()).getCentre());
    wait(2000);
    EXPECT_TRUE(overlay.getHoverHelp().getTipBounds().isEmpty());
    list.exitModalState(0);
}

TEST_F(EditorHover, LabelsThatLetClicksThroughStillExplainThemselves)
{
    const auto found = HoverHelp::findHoverTarget(*editor, access().titleBounds().getCentre());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(editor->getLocalArea(found->getParentComponent(), found->getBounds()), access().titleBounds());

    juce::Component root, hidden, shown;
    root.setBounds(0, 0, 100, 100);
    shown.setBounds(10, 10, 50, 50);
    shown.setInterceptsMouseClicks(false, false);
    hidden.setBounds(10, 10, 50, 50);
    root.addAndMakeVisible(shown);
    root.addChildComponent(hidden); // on top, but hidden
    EXPECT_EQ(HoverHelp::findHoverTarget(root, {20, 20}), &shown);
    EXPECT_EQ(HoverHelp::findHoverTarget(root, {90, 90}), nullptr);

    // A view above it that holds a control elsewhere and takes no clicks itself (as the knob area
    // reaches over the confidence strip): the label under its empty part still explains itself.
    juce::Component view, inner;
    view.setBounds(0, 0, 100, 100);
    view.setInterceptsMouseClicks(false, true);
    inner.setBounds(70, 70, 20, 20);
    view.addAndMakeVisible(inner);
    root.addAndMakeVisible(view);
    EXPECT_EQ(HoverHelp::findHoverTarget(root, {20, 20}), &shown);
    EXPECT_EQ(HoverHelp::findHoverTarget(root, {75, 75}), &inner);
}
} // namespace
