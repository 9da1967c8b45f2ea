// The settings card on a host of its own, without the editor: where it opens, what closing gives
// back and what it remembers.
#include "engine/TarvixAudioProcessor.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/editor/SettingsCard.h"
#include "ui/editor/SettingsDismissCatcher.h"
#include "ui/editor/SettingsPanelBinding.h"

#include <gtest/gtest.h>

namespace
{
// An editor that holds nothing but a SettingsCard, with the card's callbacks stubbed: values come
// from the processor's controller, panel wiring does nothing, the title ends at 30, tips scale by
// 1 and the clock stays at zero. onClosed counts closes so a test can check each close is reported
// exactly once.
class CardHost : public juce::AudioProcessorEditor
{
public:
    CardHost(TarvixAudioProcessor& p, int width, int height)
        : juce::AudioProcessorEditor(p), card(*this, p.getController(), lookAndFeel, {400, 280, 1600, 1200, 372})
    {
        // These callbacks are set before setSize below, since a size change runs resized() and so
        // card.layout().
        card.readValues = [&p] { return tarvix::readSettingsValues(p.getController()); };
        card.wirePanel = [](SettingsPanel&) {};
        card.titleBottom = [] { return 30; };
        card.tipScale = [] { return 1.0f; };
        card.nowMs = [] { return 0.0; };
        card.onClosed = [this] { ++closed; };
        setResizable(true, true);
        setSize(width, height);
    }
    // The card is released in the destructor body, before the card and look-and-feel members
    // themselves are destroyed.
    ~CardHost() override { card.release(); }

    // The card is laid out again on every host resize, so it follows the host's size.
    void resized() override { card.layout(); }

    tarvix::FuturisticLookAndFeel lookAndFeel;
    SettingsCard card;
    int closed = 0;
};

class SettingsCardTest : public ::testing::Test
{
protected:
    TarvixAudioProcessor processor;
};

TEST_F(SettingsCardTest, AWideHostGrowsForTheCardAndGetsItsSizeBackWhenItCloses)
{
    // A 700 px host is wide enough for the card to open as an overlay inside it rather than in a
    // window.
    CardHost host(processor, 700, 400);
    const int children = host.getNumChildComponents(); // the resize corner
    host.card.toggle();
    ASSERT_TRUE(host.card.isOpen());
    EXPECT_FALSE(host.card.isInOwnWindow());
    auto* overlay = host.card.getOverlay();
    EXPECT_EQ(overlay->getParentComponent(), &host);
    EXPECT_EQ(overlay->getBounds(), host.getLocalBounds());
    EXPECT_GE(host.getHeight(), 400);
    // The reference size stays at the size from before opening, even if the host grew for the
    // card.
    EXPECT_EQ(host.card.referenceSize(), juce::Point<int>(700, 400)) << "the controls keep their scale";
    // The host sits at the origin, so its bottom-right corner is its open width and height, which
    // closing must store in the view state.
    const auto openSize = host.getBounds().getBottomRight();

    host.card.toggle(); // the title's second click
    EXPECT_FALSE(host.card.isOpen());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.getWidth(), 700);
    EXPECT_EQ(host.getHeight(), 400);
    // Closing removes everything the card added, leaving only the resize corner.
    EXPECT_EQ(host.getNumChildComponents(), children);
    const auto view = processor.getController().viewState();
    EXPECT_EQ(view.lastSettingsOpenW, openSize.x);
    EXPECT_EQ(view.lastSettingsOpenH, openSize.y);
}

TEST_F(SettingsCardTest, ANarrowHostGetsTheCardInItsOwnWindowAndAClickOnTheHostClosesIt)
{
    // At 520 px the host is too narrow, so the card goes to its own window and a catcher covers
    // the host.
    CardHost host(processor, 520, 372);
    const int children = host.getNumChildComponents(); // the resize corner
    host.card.toggle();
    ASSERT_TRUE(host.card.isInOwnWindow());
    EXPECT_EQ(host.card.getOverlay()->getParentComponent(), nullptr);
    EXPECT_EQ(host.getWidth(), 520) << "the host keeps its size";
    EXPECT_EQ(host.getHeight(), 372);

    // The catcher over the host is the host's one new child.
    ASSERT_EQ(host.getNumChildComponents(), children + 1);
    juce::Component* catcher = nullptr;
    for (auto* child : host.getChildren())
        if (dynamic_cast<SettingsDismissCatcher*>(child) != nullptr)
            catcher = child;
    ASSERT_NE(catcher, nullptr);
    EXPECT_EQ(catcher->getBounds(), host.getLocalBounds());
    // The catcher's mouseDown is called directly with a hand-built left-button event at (10, 10),
    // without going through the desktop.
    catcher->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                        juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, catcher,
                                        catcher, juce::Time::getCurrentTime(), {10.0f, 10.0f},
                                        juce::Time::getCurrentTime(), 1, false));
    EXPECT_FALSE(host.card.isOpen());
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.getNumChildComponents(), children);
    // Only a card shown inside the host stores an open size; this one leaves the stored width at
    // 0.
    EXPECT_EQ(processor.getController().viewState().lastSettingsOpenW, 0) << "a card in its own window remembers nothing";
}
} // namespace
