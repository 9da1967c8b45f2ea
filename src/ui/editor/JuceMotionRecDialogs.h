#pragma once

#include "ui/editor/MotionRecDialogs.h"

#include <memory>

namespace tarvix
{

// The MotionRec dialogs on the desktop: JUCE's file choosers (the desktop's own when one is
// installed, JUCE's otherwise) and alert windows.
//
// Every dialog may outlive this object and the editor: the choosers are kept alive by their own
// completion callbacks, and a callback that arrives after this object is gone is dropped here
// (the caller's callbacks guard their own lifetime as well). The custom loop dialog belongs to
// this object and closes with it.
class JuceMotionRecDialogs : public MotionRecDialogs
{
public:
    JuceMotionRecDialogs() = default;
    ~JuceMotionRecDialogs() override;

    void chooseExportFile(juce::Component& parent, const juce::File& proposal, FileCallback done) override;
    void chooseImportFile(juce::Component& parent, const juce::File& startFolder, FileCallback done) override;
    void confirmReplace(juce::Component& parent, const juce::File& existing, std::function<void(bool)> done) override;
    void showWarning(juce::Component& parent, const juce::String& title, const juce::String& message) override;
    void askLoopMinutes(juce::Component& parent, const juce::String& initialText,
                        std::function<void(bool accepted, const juce::String& text)> done) override;

private:
    static juce::Component* chooserParent(juce::Component& parent);

    std::unique_ptr<juce::AlertWindow> loopDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE(JuceMotionRecDialogs)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JuceMotionRecDialogs)
};

} // namespace tarvix
