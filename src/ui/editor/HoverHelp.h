#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The help box that explains the control under the mouse: after the mouse has rested on a control
// for 700 ms its tooltip is drawn in a black box next to it, never covering it, with the MotionRec
// words in the colours of their buttons. The host (the editor, or the settings card in its own
// window) forwards the mouse here, ticks it from its timer and paints it over its children.
class HoverHelp
{
public:
    explicit HoverHelp(juce::Component& host);

    static constexpr juce::uint32 delayMs = 700;

    // The option that switches the help on; the help is off while it is unset.
    std::function<bool()> isEnabled;
    // The layout scale of the host's reference size (at least 0.75); 1 while unset.
    std::function<float()> getTipScale;
    // Millisecond counter and mouse-button state, replaceable for tests.
    std::function<juce::uint32()> millisecondCounter;
    std::function<bool()> isAnyMouseButtonDown;
    // Called whenever the help is cleared, for example to hide the framework's own tip window.
    std::function<void()> onClear;

    // The text under a point of the host, pending until the delay has passed.
    void update(juce::Point<int> positionInHost);
    // The timer step: shows, moves or removes the box.
    void tick();
    // Removes the box and both texts and repaints the host.
    void clear();
    // A press on a control silences the help until the release; the release restarts the delay.
    void setSuppressed(bool suppressed);
    void paint(juce::Graphics&) const;

    juce::Rectangle<int> getTipBounds() const noexcept { return tipBounds; }
    juce::Rectangle<int> getTargetBounds() const noexcept { return hoverTargetBounds; }
    const juce::String& getShownText() const noexcept { return shownTipText; }
    const juce::String& getPendingText() const noexcept { return pendingTipText; }
    bool isSuppressed() const noexcept { return tipSuppressed; }

    // The deepest visible descendant containing a point; click flags and hitTest are ignored so
    // that labels which let clicks through still explain themselves.
    static juce::Component* findHoverTarget(juce::Component& root, juce::Point<int> positionInRoot);
    // Where a w x h box goes for an anchor, inside an area: below the anchor, else above it,
    // without covering it where there is room.
    static juce::Rectangle<int> placeTip(juce::Rectangle<int> anchor, int w, int h, juce::Rectangle<int> area);
    // The text centred and wrapped to the width limit, with the MotionRec words coloured.
    static juce::TextLayout layOutText(const juce::String& text, float widthLimit, float fontHeight);
    static juce::AttributedString attributedText(const juce::String& text, float fontHeight);
    // A press on a combo box does not silence the help: its list takes the release.
    static bool pressSilencesHelp(const juce::Component* pressed, const juce::Component* root);

    // Feeds a host's mouse events, its children's included, into a HoverHelp.
    class MouseForwarder : public juce::MouseListener
    {
    public:
        explicit MouseForwarder(HoverHelp& h) : help(h) {}
        void mouseMove(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDrag(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;

    private:
        HoverHelp& help;
    };

private:
    struct Metrics
    {
        int padX, padY;
        float fontHeight;
    };
    Metrics metrics() const;
    bool enabled() const;
    bool mouseButtonDown() const;
    bool behindPopup() const;
    juce::uint32 now() const;
    void dropTexts();

    juce::Component& host;
    juce::Rectangle<int> hoverTargetBounds, tipBounds;
    juce::String shownTipText, pendingTipText;
    juce::uint32 hoverStartMs = 0;
    bool tipSuppressed = false;

    JUCE_DECLARE_NON_COPYABLE(HoverHelp)
};
