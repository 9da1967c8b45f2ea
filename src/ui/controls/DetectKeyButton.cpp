#include "ui/controls/DetectKeyButton.h"

namespace tarvix
{
namespace
{
const juce::String buttonText{"DETECT KEY"};
constexpr int mousePollIntervalMs = 25;
} // namespace

DetectKeyButton::DetectKeyButton() : juce::TextButton(buttonText)
{
    setToggleable(false);
    millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
}

DetectKeyButton::~DetectKeyButton()
{
    stopTimer();
}

int DetectKeyButton::dotCountAt(juce::uint32 milliseconds) noexcept
{
    return 1 + (int) ((milliseconds / 400u) % 3u);
}

void DetectKeyButton::setDetecting(bool shouldShowDetecting)
{
    if (shouldShowDetecting == detecting)
        return;
    detecting = shouldShowDetecting;
    if (detecting)
        setButtonText({});
    else if (getButtonText().isEmpty())
        setButtonText(buttonText);
    repaint();
}

void DetectKeyButton::setLatched(bool shouldBeLatched)
{
    latched = shouldBeLatched;
    // A press in progress keeps the button down until its release.
    if (latched || !pressed)
        settleState();
}

void DetectKeyButton::mouseEnter(const juce::MouseEvent& e)
{
    if (!pressed && !latched)
        juce::TextButton::mouseEnter(e);
}

void DetectKeyButton::mouseExit(const juce::MouseEvent& e)
{
    if (!pressed && !latched)
        juce::TextButton::mouseExit(e);
}

void DetectKeyButton::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        noteRightButton(true);
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    pressed = true;
    setState(buttonDown);
    startTimer(mousePollIntervalMs);
    if (onPress)
        onPress();
}

void DetectKeyButton::mouseDrag(const juce::MouseEvent& e)
{
    if (pressed || latched)
        setState(buttonDown);
    // The drag's own modifiers only carry the button that started it; the peer's current state
    // also knows about a right button pressed since.
    if (pressed)
        noteRightButton(e.mods.isRightButtonDown() || juce::ModifierKeys::currentModifiers.isRightButtonDown());
}

void DetectKeyButton::mouseUp(const juce::MouseEvent&)
{
    // A release event still names the button it releases; the peer's state already lacks it.
    if (!juce::ModifierKeys::currentModifiers.isRightButtonDown())
        rightButtonReported = false;
    if (juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        return;
    if (!pressed)
    {
        // The release of a right click: a latched button stays drawn down.
        settleState();
        return;
    }
    pressed = false;
    stopTimer();
    settleState();
    if (onRelease)
        onRelease();
}

bool DetectKeyButton::keyPressed(const juce::KeyPress& key)
{
    // Space and Return are a click: a press and its release at once, so never a hold.
    if (key != juce::KeyPress(juce::KeyPress::spaceKey) && key != juce::KeyPress(juce::KeyPress::returnKey))
        return false;
    if (!isEnabled() || pressed)
        return true;
    if (onPress)
        onPress();
    if (onRelease)
        onRelease();
    return true;
}

void DetectKeyButton::settleState()
{
    if (latched)
        setState(buttonDown);
    else
        setState(isMouseOver() ? buttonOver : buttonNormal);
}

void DetectKeyButton::pollMouseButtons()
{
    if (pressed)
        noteRightButton(juce::ModifierKeys::currentModifiers.isRightButtonDown());
}

void DetectKeyButton::timerCallback()
{
    pollMouseButtons();
}

void DetectKeyButton::noteRightButton(bool isDown)
{
    if (!isDown)
    {
        rightButtonReported = false;
        return;
    }
    if (rightButtonReported)
        return;
    rightButtonReported = true;
    if (onRightClick)
        onRightClick();
}

void DetectKeyButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto& lf = getLookAndFeel();
    lf.drawButtonBackground(g, *this, findColour(juce::TextButton::buttonColourId), highlighted, down);
    if (detecting)
        paintDetectingText(g);
    else
        lf.drawButtonText(g, *this, highlighted, down);
}

void DetectKeyButton::paintDetectingText(juce::Graphics& g)
{
    const juce::Font font = getLookAndFeel().getTextButtonFont(*this, getHeight());
    auto colour = findColour(juce::TextButton::textColourOffId);
    if (!isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    g.setFont(font);
    g.setColour(colour);

    const juce::String word{"Detecting"};
    const float wordWidth = font.getStringWidthFloat(word);
    const float dotWidth = juce::jmax(font.getStringWidthFloat("."), 0.28f * font.getHeight());
    const float width = (float) getWidth();
    const float textHeight = juce::jmax(0.0f, (float) getHeight() - 2.0f);
    // Centre the word plus room for all three dots, so the word stays put while dots come and go.
    const float x0 = juce::jmax(0.0f, width - 8.0f) / 2.0f + 4.0f - (3.0f * dotWidth + wordWidth) / 2.0f;
    g.drawText(word, juce::Rectangle<float>(x0, 1.0f, wordWidth + 1.0f, textHeight),
               juce::Justification::centredLeft, false);

    const juce::uint32 now = millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounter();
    const int dots = dotCountAt(now);
    for (int i = 0; i < dots; ++i)
        g.drawText(".", juce::Rectangle<float>(x0 + wordWidth + (float) i * dotWidth, 1.0f, dotWidth, textHeight),
                   juce::Justification::centred, false);
}

} // namespace tarvix
