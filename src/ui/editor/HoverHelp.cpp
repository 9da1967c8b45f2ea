/*
 * Turns the mouse position into a delayed help box. update() finds the control under the mouse,
 * walks up to the first tooltip client with a non-empty tip and stores that tip as pending, with a
 * start time. tick(), run from the host's timer, makes the pending text the shown text once
 * delayMs has passed, then lays it out and places the box. paint() draws the box. A pressed
 * button, the option being off or an open modal component drops the box. The forwarder routes the
 * host's mouse events into these calls, and the optional functions replace the clock, the button
 * state and the scale.
 */
#include "ui/editor/HoverHelp.h"

#include <cmath>

namespace
{
struct ColouredWord
{
    const char* word;
    juce::uint32 colour;
};

// The MotionRec words wear the colours of their arm buttons.
constexpr ColouredWord colouredWords[] = {
    {"Read", 0xff40f080}, {"Write", 0xffff5050}, {"Clear", 0xffc0c8d0}, {"Power", 0xff40e8d0}};

const juce::Colour boxColour = juce::Colours::black;
const juce::Colour boxOutline(0xff555555);

bool overlaps(juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return a.intersects(b);
}
} // namespace

HoverHelp::HoverHelp(juce::Component& h) : host(h) {}

bool HoverHelp::enabled() const
{
    // An unset std::function reads as false here, so the help stays off until the host assigns the
    // option.
    return isEnabled && isEnabled();
}

bool HoverHelp::mouseButtonDown() const
{
    return isAnyMouseButtonDown ? isAnyMouseButtonDown()
                                : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

bool HoverHelp::behindPopup() const
{
    // A popup menu, a box's list or an alert takes the mouse while it is open: a tip drawn
    // meanwhile would sit beside it or under it and explain a control that cannot be reached.
    return host.isCurrentlyBlockedByAnotherModalComponent();
}

juce::uint32 HoverHelp::now() const
{
    return millisecondCounter ? millisecondCounter() : juce::Time::getMillisecondCounter();
}

HoverHelp::Metrics HoverHelp::metrics() const
{
    // The scale is never taken below 1, so the box never shrinks below its base size; at s = 2 the
    // padding is 16 by 14 and the font is capped at 19.5 instead of 26.
    const float s = std::max(getTipScale ? getTipScale() : 1.0f, 1.0f);
    return {juce::roundToInt(8.0f * s), juce::roundToInt(7.0f * s), std::min(13.0f * s, 19.5f)};
}

//==============================================================================
void HoverHelp::clear()
{
    if (onClear)
        onClear();
    shownTipText.clear();
    pendingTipText.clear();
    hoverTargetBounds = {};
    tipBounds = {};
    host.repaint();
}

// Resets the same state as clear() but neither calls onClear nor repaints; each caller decides
// about the repaint.
void HoverHelp::dropTexts()
{
    shownTipText.clear();
    pendingTipText.clear();
    hoverTargetBounds = {};
    tipBounds = {};
}

void HoverHelp::setSuppressed(bool suppressed)
{
    tipSuppressed = suppressed;
    if (suppressed)
    {
        if (onClear)
            onClear();
        dropTexts();
    }
    else
    {
        // Lifting the suppression restarts the delay, so after a release the tip waits the full
        // 700 ms again.
        hoverStartMs = now();
    }
}

void HoverHelp::update(juce::Point<int> position)
{
    if (!enabled())
    {
        // Repaints only when something was pending or shown, so moving the mouse with the help off
        // costs nothing.
        if (pendingTipText.isNotEmpty() || !tipBounds.isEmpty())
            clear();
        return;
    }

    if (mouseButtonDown() || tipSuppressed || behindPopup())
    {
        if (pendingTipText.isNotEmpty() || !tipBounds.isEmpty())
        {
            dropTexts();
            host.repaint();
        }
        return;
    }

    juce::String text;
    juce::Rectangle<int> anchor;
    // The walk stops at the host, so the host's own tooltip is never used; the anchor is converted
    // into host coordinates.
    for (auto* c = findHoverTarget(host, position); c != nullptr && c != &host; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*>(c))
        {
            const auto tip = client->getTooltip();
            if (tip.isNotEmpty())
            {
                text = tip;
                anchor = host.getLocalArea(c, c->getLocalBounds());
                break;
            }
        }
    }

    hoverTargetBounds = anchor;

    if (text.isNotEmpty())
    {
        // The same text as the pending one keeps the running delay, so moving within one control
        // does not restart it; the anchor above is still updated.
        if (text == pendingTipText)
            return;
        hoverStartMs = now();
        pendingTipText = text;
        // A new text hides any box at once and waits the full delay before showing.
        shownTipText.clear();
        tipBounds = {};
        host.repaint();
    }
    else if (pendingTipText.isNotEmpty() || !tipBounds.isEmpty())
    {
        dropTexts();
        host.repaint();
    }
}

void HoverHelp::tick()
{
    // The same conditions as in update() are checked again, because a press, a popup or the option
    // can change without the mouse moving.
    if (!enabled() || tipSuppressed || mouseButtonDown() || behindPopup())
    {
        if (!tipBounds.isEmpty() || shownTipText.isNotEmpty())
        {
            shownTipText.clear();
            tipBounds = {};
            host.repaint();
        }
        return;
    }

    if (pendingTipText.isEmpty())
    {
        if (!tipBounds.isEmpty() || shownTipText.isNotEmpty())
        {
            shownTipText.clear();
            tipBounds = {};
            host.repaint();
        }
        return;
    }

    // The subtraction is unsigned, so it stays correct when the millisecond counter wraps; the
    // text stays pending and only the box goes.
    if (now() - hoverStartMs < delayMs)
    {
        if (!tipBounds.isEmpty())
        {
            tipBounds = {};
            host.repaint();
        }
        return;
    }

    shownTipText = pendingTipText;
    const auto m = metrics();
    const int width = host.getWidth(), height = host.getHeight();
    // The wrap width is the host width minus 24, held between 40 and 400: a 300 px host gives 276
    // and a 1000 px host gives 400.
    const float widthLimit = static_cast<float>(juce::jlimit(40, 400, width - 24));
    const auto layout = layOutText(shownTipText, widthLimit, m.fontHeight);
    // Only the width is capped here, at the host width minus 8; placeTip trims the height to the
    // area.
    const int w = std::min(static_cast<int>(std::ceil(layout.getWidth())) + 2 * m.padX, width - 8);
    const int h = static_cast<int>(std::ceil(layout.getHeight())) + 2 * m.padY;

    auto anchor = hoverTargetBounds;
    // A control with zero size leaves an empty anchor, so a 1×1 anchor at the mouse stands in for
    // it.
    if (anchor.isEmpty())
        anchor = {host.getMouseXYRelative().x, host.getMouseXYRelative().y, 1, 1};
    // The area is the host inset by 2 px; a host narrower or shorter than 5 px gets an empty area
    // at (2, 2).
    const juce::Rectangle<int> area = (width < 5 || height < 5) ? juce::Rectangle<int>(2, 2, 0, 0)
                                                                : juce::Rectangle<int>(2, 2, width - 4, height - 4);

    const auto placed = placeTip(anchor, w, h, area);
    // Every tick recomputes the placement, but the host repaints only when the box has moved.
    if (placed != tipBounds)
    {
        tipBounds = placed;
        host.repaint();
    }
}

void HoverHelp::paint(juce::Graphics& g) const
{
    if (tipBounds.isEmpty() || shownTipText.isEmpty() || !enabled())
        return;

    g.setColour(boxColour);
    g.fillRect(tipBounds);
    g.setColour(boxOutline);
    g.drawRect(tipBounds, 1);

    const auto m = metrics();
    // The text is laid out again from the box's own width minus its padding, so paint does not
    // depend on state kept from tick().
    const float widthLimit = static_cast<float>(juce::jlimit(40, 400, tipBounds.getWidth() - 2 * m.padX));
    const auto layout = layOutText(shownTipText, widthLimit, m.fontHeight);
    const float room = static_cast<float>(std::max(0, tipBounds.getWidth() - 2 * m.padX));
    // A layout narrower than the room is centred inside it.
    const float x = static_cast<float>(tipBounds.getX() + m.padX) + std::max(0.0f, (room - layout.getWidth()) / 2.0f);
    const float y = static_cast<float>(tipBounds.getY() + m.padY);
    layout.draw(g, {x, y, layout.getWidth(), layout.getHeight()});
}

//==============================================================================
juce::Component* HoverHelp::findHoverTarget(juce::Component& root, juce::Point<int> position)
{
    // Children are tried from last to first, which is topmost first in JUCE's z-order, and the
    // recursion returns the deepest hit.
    for (int i = root.getNumChildComponents(); --i >= 0;)
    {
        auto* child = root.getChildComponent(i);
        if (child == nullptr || !child->isVisible())
            continue;
        const auto local = child->getLocalPoint(&root, position);
        // A plain bounds test instead of hitTest, so components that let clicks through still
        // count.
        if (local.x < 0 || local.y < 0 || local.x >= child->getWidth() || local.y >= child->getHeight())
            continue;
        if (auto* deeper = findHoverTarget(*child, local))
            return deeper;
        // A view that only holds controls is no target of its own: what lies under it is.
        bool clicksSelf = false, clicksChildren = false;
        child->getInterceptsMouseClicks(clicksSelf, clicksChildren);
        if (!clicksSelf && clicksChildren)
            continue;
        return child;
    }
    return nullptr;
}

juce::Rectangle<int> HoverHelp::placeTip(juce::Rectangle<int> anchor, int w, int h, juce::Rectangle<int> area)
{
    // The box is centred under or over the anchor and sits 6 px from it.
    const int centredX = anchor.getX() + anchor.getWidth() / 2 - w / 2;
    const int below = anchor.getBottom() + 6;
    const int above = anchor.getY() - h - 6;

    const auto clampInArea = [&](int x, int y)
    {
        x = x < area.getX() + 2 ? area.getX() + 2 : std::min(x, area.getRight() - w - 2);
        // Clamped as y = max(low, min(y, high)), so a box taller than the area keeps to the top.
        y = std::max(area.getY() + 2, std::min(y, area.getBottom() - h - 2));
        return juce::Rectangle<int>(x, y, w, h);
    };

    // Below is preferred unless the box would pass the area's bottom margin. With an anchor from y
    // 200 to 220, a box 30 high and an area ending at 240, below gives 226 + 30 = 256, which is
    // past 238, so the box goes to 200 − 30 − 6 = 164.
    auto box = clampInArea(centredX, area.getBottom() - 2 < below + h ? above : below);

    if (anchor.getWidth() * anchor.getHeight() > 1 && overlaps(box, anchor))
    {
        const auto abovePlace = clampInArea(centredX, above);
        const auto belowPlace = clampInArea(centredX, below);
        if (!overlaps(abovePlace, anchor))
            box = abovePlace;
        else if (!overlaps(belowPlace, anchor))
            box = belowPlace;
    }

    // A last clamp to the bare area, without the 2 px margin, and the size is trimmed so the box
    // never exceeds the area.
    const int x = std::max(area.getX(), std::min(box.getX(), area.getRight() - w));
    const int y = std::max(area.getY(), std::min(box.getY(), area.getBottom() - h));
    return {x, y, std::min(w, area.getWidth()), std::min(h, area.getHeight())};
}

juce::AttributedString HoverHelp::attributedText(const juce::String& text, float fontHeight)
{
    const auto font = juce::Font(fontHeight);
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.setWordWrap(juce::AttributedString::byWord);

    const auto isLetter = [](juce::juce_wchar c) { return juce::CharacterFunctions::isLetter(c); };

    // Walk the text, cutting it at each whole-word occurrence of a coloured word.
    int runStart = 0;
    int i = 0;
    const int length = text.length();
    // A match needs no letter on either side and is case-sensitive, so "Reader" and "read" stay
    // white while "Read," is coloured.
    while (i < length)
    {
        const ColouredWord* found = nullptr;
        for (const auto& word : colouredWords)
        {
            const int wordLength = static_cast<int>(std::strlen(word.word));
            if (i + wordLength > length || text.substring(i, i + wordLength) != word.word)
                continue;
            const bool letterBefore = i > 0 && isLetter(text[i - 1]);
            const bool letterAfter = i + wordLength < length && isLetter(text[i + wordLength]);
            if (!letterBefore && !letterAfter)
            {
                found = &word;
                break;
            }
        }
        if (found == nullptr)
        {
            ++i;
            continue;
        }
        const int wordLength = static_cast<int>(std::strlen(found->word));
        // The plain run before a coloured word is appended in white first, so the pieces keep
        // their order.
        if (i > runStart)
            attributed.append(text.substring(runStart, i), font, juce::Colours::white);
        attributed.append(text.substring(i, i + wordLength), font, juce::Colour(found->colour));
        i += wordLength;
        runStart = i;
    }
    if (runStart < length)
        attributed.append(text.substring(runStart), font, juce::Colours::white);
    return attributed;
}

juce::TextLayout HoverHelp::layOutText(const juce::String& text, float widthLimit, float fontHeight)
{
    juce::TextLayout layout;
    layout.createLayout(attributedText(text, fontHeight), widthLimit);
    return layout;
}

bool HoverHelp::pressSilencesHelp(const juce::Component* pressed, const juce::Component* root)
{
    // Any combo box from the pressed component up to the root counts; a null press silences the
    // help.
    for (auto* c = pressed; c != nullptr && c != root; c = c->getParentComponent())
        if (dynamic_cast<const juce::ComboBox*>(c) != nullptr)
            return false;
    return true;
}

//==============================================================================
void HoverHelp::MouseForwarder::mouseMove(const juce::MouseEvent& e)
{
    // Events also come from the host's children, so the position is converted into host
    // coordinates.
    help.update(e.getEventRelativeTo(&help.host).getPosition());
}

void HoverHelp::MouseForwarder::mouseExit(const juce::MouseEvent&)
{
    // From the host or straight out of one of its controls: the window may be left from either.
    if (!help.host.isMouseOverOrDragging(true))
        help.clear();
}

void HoverHelp::MouseForwarder::mouseDown(const juce::MouseEvent& e)
{
    // Each press removes the box, and suppression then follows the kind of control pressed.
    help.clear();
    help.setSuppressed(pressSilencesHelp(e.eventComponent, &help.host));
}

void HoverHelp::MouseForwarder::mouseDrag(const juce::MouseEvent& e)
{
    // A drag that began on a child silences the help even when its press did not, as after a
    // combo-box press; a drag on the host itself does not.
    if (e.eventComponent != &help.host)
        help.setSuppressed(true);
}

void HoverHelp::MouseForwarder::mouseUp(const juce::MouseEvent&)
{
    // The release asks for the control under the pointer at once, so its delay starts without
    // waiting for a mouse move.
    help.setSuppressed(false);
    help.update(help.host.getMouseXYRelative());
}
