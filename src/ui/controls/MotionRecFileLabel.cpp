/*
 * A label for a file name. displayNameFor keeps the text after the last platform separator and
 * drops a trailing ".more"; showFile shows that name, or hides the label when it is empty. For
 * example, "/rec/take.MORE" shows "take".
 */
#include "ui/controls/MotionRecFileLabel.h"

#include "ui/controls/UiFonts.h"

namespace tarvix
{

MotionRecFileLabel::MotionRecFileLabel() : juce::Label({}, {})
{
    setJustificationType(juce::Justification::centredLeft);
    setColour(juce::Label::textColourId, juce::Colour(0xff90b0b8u));
    setFont(UiFonts::font(11.0f));
    setInterceptsMouseClicks(false, false);
}

juce::String MotionRecFileLabel::displayNameFor(const juce::String& path)
{
    // As juce::File::getFileName splits it, without building a File (which wants absolute paths).
    const auto name = path.substring(path.lastIndexOfChar(juce::File::getSeparatorChar()) + 1);
    if (name.endsWithIgnoreCase(".more"))
        return name.dropLastCharacters(5);
    return name;
}

void MotionRecFileLabel::showFile(const juce::String& path)
{
    const auto name = displayNameFor(path);
    setText(name, juce::dontSendNotification);
    setVisible(name.isNotEmpty());
}

} // namespace tarvix
