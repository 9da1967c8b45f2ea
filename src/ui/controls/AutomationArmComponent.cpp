#include "ui/controls/AutomationArmComponent.h"

#include <cmath>

namespace tarvix
{

AutomationArmComponent::AutomationArmComponent(int style, int layoutKind) : buttonStyle(style), layout(layoutKind)
{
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
}

AutomationArmComponent::~AutomationArmComponent()
{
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

void AutomationArmComponent::flashClear()
{
    clearButton.setToggleState(true, juce::dontSendNotification);
    if (onClear)
        onClear();
    endClearFlashAt(juce::Time::getMillisecondCounterHiRes() + clearFlashMs);
}

void AutomationArmComponent::endClearFlashAt(double dueMs)
{
    const int waitMs = juce::jmax(1, (int) std::ceil(dueMs - juce::Time::getMillisecondCounterHiRes()));
    // The strip may be gone before the flash ends (the panel closed, the editor went away).
    juce::Timer::callAfterDelay(waitMs,
                                [strip = juce::Component::SafePointer<AutomationArmComponent>(this), dueMs]
                                {
                                    if (strip == nullptr)
                                        return;
                                    // JUCE 7's timer thread counts time that passed before a timer
                                    // was added against it, so a flash started while another is
                                    // pending can fire early: wait out the rest.
                                    if (juce::Time::getMillisecondCounterHiRes() < dueMs)
                                        strip->endClearFlashAt(dueMs);
                                    else
                                        strip->clearButton.setToggleState(false, juce::dontSendNotification);
                                });
}

void AutomationArmComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    auto area = getLocalBounds();
    if (layout == rowLayout)
    {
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
