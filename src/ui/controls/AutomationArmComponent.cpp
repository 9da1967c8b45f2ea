/*
 * Builds the four buttons of one arm strip and lays them out in a row or a 2 x 2 grid. Each button
 * gets its own look-and-feel carrying its role index. R, W and Power toggle on click and report
 * through onStateChange. A click on C lights it, queues an end time on millisecondClock and calls
 * onClear; the timer puts the light out once due ends have passed. The destructor stops the timer
 * and detaches the looks before the OwnedArrays delete them.
 */
#include "ui/controls/AutomationArmComponent.h"

#include <cmath>

namespace tarvix
{

AutomationArmComponent::AutomationArmComponent(int style, int layoutKind) : buttonStyle(style), layout(layoutKind)
{
    // Roles 0 to 3 match ArmButtonRole's Read, Write, Clear and Power, which the looks use to draw
    // each button.
    setUpButton(readButton, "R", 0);
    setUpButton(writeButton, "W", 1);
    setUpButton(clearButton, "C", 2);
    setUpButton(powerButton, {}, 3);

    // Only the strip lights C, for its flash; a click never flips it.
    clearButton.setClickingTogglesState(false);

    auto reportStateChange = [this]
    {
        if (onStateChange)
            onStateChange();
    };
    readButton.onClick = reportStateChange;
    writeButton.onClick = reportStateChange;
    powerButton.onClick = reportStateChange;
    clearButton.onClick = [this] { flashClear(); };
    // now() falls back to the same counter if this function is emptied.
    millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

AutomationArmComponent::~AutomationArmComponent()
{
    // Stopped first so no timer callback can touch the buttons while they are being torn down.
    stopTimer();
    // No button may outlive the look-and-feel it draws with.
    for (auto* button : {&readButton, &writeButton, &clearButton, &powerButton})
        button->setLookAndFeel(nullptr);
    pushLooks.clear();
    glassLooks.clear();
}

void AutomationArmComponent::setUpButton(juce::TextButton& button, const juce::String& text, int role)
{
    button.setButtonText(text);
    button.setClickingTogglesState(true);
    button.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffffffffu));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xffa0b0b8u));
    if (buttonStyle == glassStyle)
    {
        // The OwnedArray owns each look; the button only points at it.
        auto* look = glassLooks.add(new GlassAutoButtonLookAndFeel());
        look->role = role;
        button.setLookAndFeel(look);
    }
    else
    {
        auto* look = pushLooks.add(new FuturisticPushLookAndFeel());
        look->role = role;
        button.setLookAndFeel(look);
    }
    addAndMakeVisible(button);
}

void AutomationArmComponent::setStates(bool power, bool read, bool write)
{
    powerButton.setToggleState(power, juce::dontSendNotification);
    readButton.setToggleState(read, juce::dontSendNotification);
    writeButton.setToggleState(write, juce::dontSendNotification);
}

double AutomationArmComponent::now() const
{
    return millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounterHiRes();
}

void AutomationArmComponent::flashClear()
{
    clearButton.setToggleState(true, juce::dontSendNotification);
    clearFlashEnds.push_back(now() + clearFlashMs);
    // A flash already pending keeps the timer on its own, earlier end.
    if (!isTimerRunning())
        waitForNextFlashEnd();
    // Last: the owner may delete the strip in its handler.
    if (onClear)
        onClear();
}

void AutomationArmComponent::waitForNextFlashEnd()
{
    if (clearFlashEnds.empty())
    {
        stopTimer();
        return;
    }
    const double waitMs = clearFlashEnds.front() - now();
    // An end already due, or under a millisecond away, still arms the timer for 1 ms: an end 0.3
    // ms away rounds up to 1.
    startTimer(juce::jmax(1, (int) std::ceil(waitMs)));
}

void AutomationArmComponent::timerCallback()
{
    // JUCE 7's timer thread counts time that passed before a timer was started against it, so
    // the timer can fire early: then it waits out the rest.
    const double time = now();
    if (!clearFlashEnds.empty() && time >= clearFlashEnds.front())
    {
        // Every end that has passed is popped in one go, so clicks whose flashes ended together
        // need only one callback.
        while (!clearFlashEnds.empty() && time >= clearFlashEnds.front())
            clearFlashEnds.pop_front();
        clearButton.setToggleState(false, juce::dontSendNotification);
    }
    waitForNextFlashEnd();
}

void AutomationArmComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    auto area = getLocalBounds();
    if (layout == rowLayout)
    {
        // With W = 200 the gap is 5 and R, W and C are each 46 wide; Power takes the rest, 47.
        const int gap = juce::jmax(1, W / 40);
        const int bw = (W - 3 * gap) / 4;
        readButton.setBounds(area.removeFromLeft(bw));
        area.removeFromLeft(gap);
        writeButton.setBounds(area.removeFromLeft(bw));
        area.removeFromLeft(gap);
        clearButton.setBounds(area.removeFromLeft(bw));
        area.removeFromLeft(gap);
        powerButton.setBounds(area);
        return;
    }
    // Fixed 2-pixel gaps; with W = 41 the left column is 19 wide and the right one gets the
    // remaining 20.
    const int bw = (W - 2) / 2;
    const int bh = (H - 2) / 2;
    auto top = area.removeFromTop(bh);
    readButton.setBounds(top.removeFromLeft(bw));
    top.removeFromLeft(2);
    writeButton.setBounds(top);
    area.removeFromTop(2);
    clearButton.setBounds(area.removeFromLeft(bw));
    area.removeFromLeft(2);
    powerButton.setBounds(area);
}

} // namespace tarvix
