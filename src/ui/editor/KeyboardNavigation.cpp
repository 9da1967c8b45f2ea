#include "ui/editor/KeyboardNavigation.h"

#include <cmath>

KeyboardNavigation::KeyboardNavigation(juce::Component& h) : host(h)
{
    juce::Desktop::getInstance().addFocusChangeListener(this);
    host.addKeyListener(this);
    host.addMouseListener(this, true);
}

KeyboardNavigation::~KeyboardNavigation()
{
    host.removeMouseListener(this);
    host.removeKeyListener(this);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

juce::Component* KeyboardNavigation::getRingTarget() const
{
    if (!shown)
        return nullptr;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !host.isParentOf(focused) || !focused->isVisible())
        return nullptr;
    // A text field being typed into shows its caret and its own focused look.
    if (dynamic_cast<juce::TextEditor*>(focused) != nullptr)
        return nullptr;
    return focused;
}

juce::Rectangle<int> KeyboardNavigation::getRingBounds() const
{
    auto* target = getRingTarget();
    if (target == nullptr)
        return {};
    auto area = host.getLocalArea(target, target->getLocalBounds());
    // A label is as wide as its row (the title) or a little wider than its text: the ring goes
    // round the text, as its click does.
    if (auto* label = dynamic_cast<juce::Label*>(target))
    {
        const auto font = label->getLookAndFeel().getLabelFont(*label);
        const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(label->getText()))) + 8;
        if (textWidth < area.getWidth())
            area = area.withSizeKeepingCentre(textWidth, area.getHeight());
    }
    return area.expanded(2);
}

void KeyboardNavigation::paint(juce::Graphics& g) const
{
    const auto ring = getRingBounds();
    if (ring.isEmpty())
        return;
    const auto r = ring.toFloat().reduced(0.75f);
    g.setColour(juce::Colour(ringColour));
    g.drawRoundedRectangle(r, std::min(6.0f, r.getHeight() * 0.3f), 1.5f);
}

void KeyboardNavigation::repaintRing()
{
    const auto ring = getRingBounds();
    if (!paintedRing.isEmpty())
        host.repaint(paintedRing.expanded(1));
    if (!ring.isEmpty())
        host.repaint(ring.expanded(1));
    paintedRing = ring;
}

void KeyboardNavigation::globalFocusChanged(juce::Component*)
{
    repaintRing();
}

bool KeyboardNavigation::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (!shown)
    {
        shown = true;
        repaintRing();
    }
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (key.getKeyCode() == juce::KeyPress::tabKey && focused == &host)
    {
        // Tab moves the focus on from the host to its siblings; from the host itself (focused by
        // a click on its background) it goes to the first control, Shift+Tab to the last.
        if (auto traverser = host.createKeyboardFocusTraverser())
        {
            const auto all = traverser->getAllComponents(&host);
            if (!all.empty())
            {
                auto* next = key.getModifiers().isShiftDown() ? all.back() : all.front();
                next->grabKeyboardFocus();
                return true;
            }
        }
        return false;
    }
    if (key != juce::KeyPress(juce::KeyPress::spaceKey))
        return false;

    // Space does what Return does for the control that has the keyboard.
    if (focused == nullptr || !host.isParentOf(focused))
        return false;
    if (auto* button = dynamic_cast<juce::Button*>(focused); button != nullptr && button->isEnabled())
    {
        button->triggerClick();
        return true;
    }
    if (auto* box = dynamic_cast<juce::ComboBox*>(focused); box != nullptr && box->isEnabled())
        return box->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    return false;
}

void KeyboardNavigation::mouseDown(const juce::MouseEvent&)
{
    if (shown)
    {
        repaintRing();
        shown = false;
        repaintRing();
    }
}
