#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keyboard use inside a host component (the editor, or the settings card in its own window): a
// ring round the control that holds the keyboard focus, and Space pressing a focused button or
// opening a focused box's list, as Return already does.
//
// The ring shows while the keyboard is in use: a key the controls leave alone (Tab above all)
// shows it, a mouse press hides it again, since a button that was just clicked needs no ring.
// The host paints it over its children.
class KeyboardNavigation : private juce::FocusChangeListener, private juce::KeyListener, private juce::MouseListener
{
public:
    explicit KeyboardNavigation(juce::Component& host);
    ~KeyboardNavigation() override;

    static constexpr juce::uint32 ringColour = 0xff40e8d0;

    bool isRingShown() const noexcept { return shown; }
    // The focused control the ring goes round, or null when there is no ring.
    juce::Component* getRingTarget() const;
    // Where the ring is drawn, in the host's coordinates; empty when there is no ring.
    juce::Rectangle<int> getRingBounds() const;
    void paint(juce::Graphics&) const;

private:
    void globalFocusChanged(juce::Component*) override;
    bool keyPressed(const juce::KeyPress&, juce::Component*) override;
    void mouseDown(const juce::MouseEvent&) override;
    void repaintRing();

    juce::Component& host;
    juce::Rectangle<int> paintedRing;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE(KeyboardNavigation)
};
