#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

// The editor-wide glass style: dark bodies, cyan accents. The editor installs one instance on
// itself, so every child without a look-and-feel of its own draws through it. Besides the colour
// table (FuturisticColours) it draws text buttons (the "freezeKey" button shows a snowflake),
// combo boxes (the "systemKeyBox" and "setToKeyBox" key boxes have their own style), the typed
// entry of the system key, horizontal linear sliders and the rotary frequency knob, which turns
// violet while its component property "uvMode" is true. Everything else is LookAndFeel_V4's.
class FuturisticLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FuturisticLookAndFeel();

    // Component IDs and the property the drawing reacts to.
    static constexpr const char* freezeKeyId = "freezeKey";
    static constexpr const char* systemKeyBoxId = "systemKeyBox";
    static constexpr const char* setToKeyBoxId = "setToKeyBox";
    static constexpr const char* uvModeProperty = "uvMode";

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont(juce::Label&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // 1.0 for an enabled component, 0.42 when it or an ancestor is disabled.
    static float enabledFactor(const juce::Component&);
    static bool isKeyBox(const juce::Component&);
};

} // namespace tarvix
