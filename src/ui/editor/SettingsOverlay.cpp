/*
 * Lays out the overlay around a SettingsPanel and turns presses and keys outside the card into a
 * close request. resized reads the public card fields on every call and picks a compact layout,
 * with the panel as a direct child, or a large one that moves the panel into a viewport and picks
 * a font scale for the height. An outside press, plain Escape and a press blocked while modal all
 * end in close, which only calls onClose.
 */
#include "ui/editor/SettingsOverlay.h"

#include <cmath>

// The forwarder is added for all nested children, so hover help sees moves over the panel's
// controls; the viewport starts hidden and empty, and the panel stays a direct child until the
// large layout takes it.
SettingsOverlay::SettingsOverlay(std::unique_ptr<SettingsPanel> p) : panel(std::move(p))
{
    // The title of the card's own window, for window lists and screen readers.
    setName("Settings");
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    addAndMakeVisible(*panel);
    viewport.setViewedComponent(nullptr, false);
    viewport.setScrollBarsShown(false, false);
    addChildComponent(viewport);
    addMouseListener(&hoverForwarder, true);
}

SettingsOverlay::~SettingsOverlay()
{
    // The forwarder is a member, so it is unregistered while it still exists.
    removeMouseListener(&hoverForwarder);
    // The panel is owned here, not by the viewport.
    viewport.setViewedComponent(nullptr, false);
}

void SettingsOverlay::resized()
{
    const bool inEditor = !inOwnWindow;
    // Inside the editor 20 pixels are held back, 10 on each side through xOffset; with fewer than
    // 48 usable pixels nothing is moved and the previous bounds stay.
    const int usableWidth = std::max(0, getWidth() - (inEditor ? 20 : 0));
    if (usableWidth < 48)
        return;

    // Inside the editor any cardTop below 5 becomes 4, so cardTop 2 gives top 4; in its own window
    // anything below 1 becomes 0.
    int top = cardTop;
    if (inEditor && cardTop < 5)
        top = 4;
    else if (!inEditor && cardTop < 1)
        top = 0;

    const int availableHeight = std::max(0, getHeight() - top - std::max(0, cardMargin));
    if (inEditor && availableHeight < 48)
        return;
    const int xOffset = inEditor ? 10 : 0;

    // Cards up to 639 pixels wide take the compact layout, 640 and wider the large one.
    if (cardWidth <= 639)
        layOutCompact(usableWidth, top, availableHeight, xOffset);
    else
        layOutLarge(usableWidth, top, availableHeight, xOffset);
}

void SettingsOverlay::layOutCompact(int usableWidth, int top, int availableHeight, int xOffset)
{
    // Taking the panel back out of the viewport means adding it to this overlay again.
    if (viewport.getViewedComponent() != nullptr)
    {
        viewport.setViewedComponent(nullptr, false);
        addAndMakeVisible(*panel);
    }
    viewport.setVisible(false);

    // For usableWidth 500 inside the editor the width is 320 and the panel sits at x 10 + 90 =
    // 100; in its own window a shorter panel is stretched to the available height so the card
    // fills the window.
    const int width = std::min(std::max(1, usableWidth), compactWidth);
    const int height = panel->getContentHeight(width, 1.0f, false);
    panel->setScale(width, height, 1.0f, false);
    int placedHeight = height;
    if (inOwnWindow && height < availableHeight)
        placedHeight = availableHeight;
    panel->setBounds(xOffset + (usableWidth - width) / 2, top, width, placedHeight);
}

void SettingsOverlay::layOutLarge(int usableWidth, int top, int availableHeight, int xOffset)
{
    // The side margin scales with cardWidth/640 clamped to 1..2, at least 18: cardWidth 960 gives
    // 1.5 * 24.5, rounded to 37. When the margins leave 80 pixels or fewer, the content takes the
    // whole usable width.
    const int side = std::max(18, juce::roundToInt(juce::jlimit(1.0f, 2.0f, static_cast<float>(cardWidth) / 640.0f)
                                                   * 24.5f));
    int contentWidth = std::max(0, usableWidth - 2 * side);
    if (contentWidth <= 80)
        contentWidth = usableWidth;

    if (viewport.getViewedComponent() != panel.get())
        viewport.setViewedComponent(panel.get(), false);
    viewport.setVisible(true);

    // A content width of 800 gives baseScale 1.25; the scale never drops below 1.
    const float baseScale = std::max(static_cast<float>(contentWidth) / 640.0f, 1.0f);
    const auto heightAt = [this, contentWidth](float scale) { return panel->getContentHeight(contentWidth, scale, true); };

    float scale = baseScale;
    // With a panel 400 high at baseScale 1.25 and 600 available, the scale becomes 600/400 * 1.25
    // = 1.875; a cardFontScale of 1 or more is used as given, and both are then clamped to
    // 1..maxFontScale.
    if (cardFontScale < 1.0f)
    {
        // Fonts grow until the card fills the height it has.
        const int h0 = heightAt(baseScale);
        if (h0 > 0 && h0 < availableHeight)
            scale = std::min(static_cast<float>(availableHeight) / static_cast<float>(h0) * baseScale, maxFontScale);
    }
    else
    {
        scale = cardFontScale;
    }
    scale = juce::jlimit(1.0f, maxFontScale, scale);

    // When the content overflows by more than a pixel: keep baseScale if even that overflows and
    // let the viewport scroll, take upper if it fits, otherwise bisect 14 times and keep the
    // largest scale found to fit.
    if (heightAt(scale) > availableHeight + 1)
    {
        // The largest scale whose content still fits.
        const float upper = juce::jlimit(baseScale, maxFontScale, std::max(scale, baseScale));
        if (heightAt(baseScale) > availableHeight)
            scale = baseScale;
        else if (heightAt(upper) <= availableHeight)
            scale = upper;
        else
        {
            float low = baseScale, high = upper;
            for (int step = 0; step < 14; ++step)
            {
                const float mid = 0.5f * (low + high);
                if (heightAt(mid) <= availableHeight)
                    low = mid;
                else
                    high = mid;
            }
            scale = low;
        }
    }

    const int contentHeight = heightAt(scale);
    int viewWidth = contentWidth;
    // The scroll bar appears only when the content is more than 2 pixels taller than the room; the
    // view then widens by the bar's thickness, up to usableWidth, so the bar does not cover the
    // content.
    if (contentHeight > availableHeight + 2)
    {
        viewport.setScrollBarsShown(true, false);
        viewWidth = std::min(usableWidth, contentWidth + viewport.getScrollBarThickness());
    }
    else
    {
        viewport.setScrollBarsShown(false, false);
        viewport.setViewPosition(0, 0);
    }
    // The viewport is at most the available height while the panel keeps its full content height,
    // so the difference is what scrolls.
    viewport.setBounds(xOffset + (usableWidth - viewWidth) / 2, top, viewWidth, std::min(availableHeight, contentHeight));
    panel->setScale(contentWidth, contentHeight, scale, true);
}

//==============================================================================
void SettingsOverlay::paint(juce::Graphics& g)
{
    // Only inside the editor is the rest of the editor dimmed; in its own window nothing is drawn
    // behind the panel.
    if (!inOwnWindow)
        g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(128)));
}

void SettingsOverlay::paintOverChildren(juce::Graphics& g)
{
    if (inOwnWindow)
        keyboardNavigation.paint(g);
    hoverHelp.paint(g);
}

void SettingsOverlay::mouseDown(const juce::MouseEvent& e)
{
    // A press above cardTop closes; a press inside the visible card, the viewport in the large
    // layout or the panel in the compact one, is left alone; any other press on the dimmed area
    // closes.
    const auto position = e.getEventRelativeTo(this).getPosition();
    if (position.y < cardTop)
    {
        close();
        return;
    }
    const auto card = viewport.isVisible() ? viewport.getBounds() : panel->getBounds();
    if (card.contains(position))
        return; // the card's own strips are the panel's to handle
    close();
}

bool SettingsOverlay::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Escape with Shift, Ctrl or Alt held is not consumed; returning false passes other keys on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown()
        && !mods.isAltDown())
    {
        close();
        return true;
    }
    return false;
}

void SettingsOverlay::inputAttemptWhenModal()
{
    // Called from inside the framework's handling of the blocked press, which still uses this
    // component afterwards: close once that is over.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<SettingsOverlay>(this)]
                                    {
                                        // The overlay may already be deleted when the call runs.
                                        if (safe != nullptr)
                                            safe->close();
                                    });
}

// With no onClose set, nothing happens; the overlay never removes itself.
void SettingsOverlay::close()
{
    if (onClose)
        onClose();
}
