/*
 * Draws the editor's glass style by overriding LookAndFeel_V4's painting hooks for text buttons,
 * the system key's text entry, combo boxes, labels, horizontal linear sliders and rotary sliders,
 * and hands every other case back to the base class. Components choose a special look through
 * their component ID (the freeze button and the two key boxes) or, for the rotary knob, through a
 * component property. These checks run on every paint, so a changed ID or property shows on the
 * next repaint. The constructor fills the colour table, and findColour serves it to components
 * that set no colour of their own. Shared helpers in the anonymous namespace keep the
 * gradient-plus-gloss body and the accent outline the same across buttons, key boxes and the text
 * entry.
 */
#include "ui/controls/FuturisticLookAndFeel.h"

#include "ui/controls/FuturisticColours.h"
#include "ui/controls/GlassStroke.h"
#include "ui/controls/UiFonts.h"

namespace tarvix
{

namespace
{
using C = FuturisticColours;

bool hasId(const juce::Component& c, const char* id)
{
    return c.getComponentID() == id;
}

// Keeps the accent's RGB and replaces its alpha, so each caller chooses the strength. In this file
// that is 0.35 when idle and 0.75 when hovered or focused, and the key boxes also scale it by
// enabledFactor.
juce::Colour accentOutline(float alpha)
{
    return juce::Colour(C::accentOutlineRgb).withAlpha(alpha);
}

// The shared glass body of text buttons, key boxes and the system key's typed entry: a vertical
// gradient around `base` with a white gloss over the upper 45 %.
void fillGlassBody(juce::Graphics& g, juce::Colour base, float w, float h, float corner, juce::Colour gloss)
{
    // The gradient runs from y=1 to h+1, the body's top and bottom edges, so it spans the whole
    // body. Example: a 100x30 box gives w=98, h=28, and a body from y 1 to 29.
    g.setGradientFill(verticalGradient(base.brighter(0.25f), 1.0f, 1.0f, base.darker(0.35f), h + 1.0f));
    g.fillRoundedRectangle({1.0f, 1.0f, w, h}, corner);
    g.setColour(gloss);
    // The gloss uses the body's corner radius and covers its top 45 %, e.g. 12.6 px of a 28 px
    // body; jmax keeps that height from going negative.
    g.fillRoundedRectangle({1.0f, 1.0f, w, juce::jmax(0.0f, 0.45f * h)}, corner);
}

void fillTriangle(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.addTriangle(a, b, c);
    g.fillPath(p);
}

// Holds the five colours of the rotary knob: four arc layers stroked from widest to narrowest, and
// the pointer's outline. arcCore also fills the pointer.
struct RotaryPalette
{
    juce::Colour arcBase, arcBody, arcCore, arcHighlight, pointerOutline;
};

// True selects the violet set and false the teal one. drawRotarySlider re-reads the flag from the
// slider's properties on every paint.
RotaryPalette rotaryPalette(bool uvMode)
{
    if (uvMode)
        return {juce::Colour(0xff1a0628), juce::Colour(0x994a1470), juce::Colour(0xff7a28d8),
                juce::Colour(0x66c890ff), juce::Colour(0x80d4a8ff)};
    return {juce::Colour(0xff063a38), juce::Colour(0x8c0a6e6a), juce::Colour(0xff1ec4b8), juce::Colour(0x598ef0e8),
            juce::Colour(0x738ef0e8)};
}

// cx and cy are the centre, so the bounding box starts one radius up and to the left.
void fillCircle(juce::Graphics& g, float cx, float cy, float radius)
{
    g.fillEllipse(cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
}
} // namespace

// Starting from the dark scheme means every colour ID not set below keeps its dark-scheme value.
FuturisticLookAndFeel::FuturisticLookAndFeel()
    : juce::LookAndFeel_V4(juce::LookAndFeel_V4::getDarkColourScheme())
{
    UiFonts::pinDefaultSansSerif();
    setDefaultSansSerifTypefaceName(UiFonts::typefaceName());

    // These entries are what findColour returns for components with no colour of their own. The
    // freeze branch of drawButtonText reads the two TextButton text colours this way.
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(C::comboBackground));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(C::comboOutline));
    setColour(juce::ComboBox::textColourId, juce::Colour(C::comboText));
    setColour(juce::ComboBox::arrowColourId, juce::Colour(C::comboArrow));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(C::popupBackground));
    setColour(juce::PopupMenu::textColourId, juce::Colour(C::popupText));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(C::popupHighlightedBackground));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(C::popupHighlightedText));
    setColour(juce::TextButton::buttonColourId, juce::Colour(C::buttonBody));
    setColour(juce::TextButton::textColourOffId, juce::Colour(C::buttonTextOff));
    setColour(juce::TextButton::textColourOnId, juce::Colour(C::buttonTextOn));
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(C::rotaryFill));
    setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(C::rotaryOutline));
    setColour(juce::Slider::thumbColourId, juce::Colour(C::sliderThumb));
}

// Used as an alpha multiplier. For example, drawComboBox turns 255 × 0.42 = 107.1 into an alpha
// byte of 107 for a disabled box.
float FuturisticLookAndFeel::enabledFactor(const juce::Component& c)
{
    return c.isEnabled() ? 1.0f : 0.42f; // isEnabled() is false when any ancestor is disabled
}

// Both key boxes share one style in drawComboBox and one label layout in positionComboBoxText.
bool FuturisticLookAndFeel::isKeyBox(const juce::Component& c)
{
    return hasId(c, systemKeyBoxId) || hasId(c, setToKeyBoxId);
}

//==================================================================================================
void FuturisticLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    // The ID, not the type, picks the look: any button whose ID equals freezeKeyId is drawn as the
    // freeze button.
    const bool freeze = hasId(button, freezeKeyId);
    const bool on = button.getToggleState();
    // A pixel is left on each side so the 1.2 px outline at x=1 stays inside the bounds, and jmax
    // keeps the sizes at zero for buttons under 2 px.
    const float w = juce::jmax(0.0f, (float) button.getWidth() - 2.0f);
    const float h = juce::jmax(0.0f, (float) button.getHeight() - 2.0f);
    // The radius is 35 % of the body height, capped at 8. A 28 px body gets min(9.8, 8) = 8; a 16
    // px body gets 5.6.
    const float r = juce::jmin(0.35f * h, 8.0f);

    // Only the freeze button has its own "on" colour; every button shares the "off" body.
    auto base = juce::Colour(on ? (freeze ? C::freezeBodyOn : C::bodyOn) : C::bodyOff);
    // Pressing wins over hovering: the body is darker while down and slightly brighter when only
    // hovered.
    if (down)
        base = base.darker(0.25f);
    else if (highlighted)
        base = base.brighter(0.12f);

    // This is the same recipe as fillGlassBody, written out inline so the outline can be stroked
    // between the body and the gloss.
    g.setGradientFill(verticalGradient(base.brighter(0.25f), 1.0f, 1.0f, base.darker(0.35f), h + 1.0f));
    g.fillRoundedRectangle({1.0f, 1.0f, w, h}, r);

    g.setColour(accentOutline(highlighted ? 0.75f : 0.35f));
    strokeRoundedRect(g, {1.0f, 1.0f, w, h}, r, 1.2f);

    g.setColour(juce::Colour(C::glossWhite));
    g.fillRoundedRectangle({1.0f, 1.0f, w, juce::jmax(0.0f, 0.45f * h)}, r);

    // Adds an inner ring inset 1.5 px from the body, drawn only on the freeze button while it is
    // toggled on.
    if (freeze && on)
    {
        g.setColour(juce::Colour(C::freezeRing));
        strokeRoundedRect(g, {2.5f, 2.5f, juce::jmax(0.0f, w - 3.0f), juce::jmax(0.0f, h - 3.0f)}, r, 1.0f);
    }
}

juce::Font FuturisticLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The font is 42 % of the button height, clamped to 10..48: a 30 px button gets 12.6, a 20 px
    // one gets 10.
    return UiFonts::font(juce::jlimit(10.0f, 48.0f, (float) juce::jmax(1, buttonHeight) * 0.42f));
}

void FuturisticLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    // Every other button falls back to the base drawing of its own text.
    if (!hasId(button, freezeKeyId))
    {
        juce::LookAndFeel_V2::drawButtonText(g, button, highlighted, down);
        return;
    }

    // The freeze button always shows a snowflake, whatever its text.
    auto colour = button.findColour(button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId);
    // The colour comes from the button, or from the constructor's table if the button sets none.
    // It is then darkened while pressed, brightened when hovered, and set to 45 % alpha when
    // disabled.
    if (down)
        colour = colour.darker(0.15f);
    else if (highlighted)
        colour = colour.brighter(0.05f);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.45f);

    // The glyph height is 72 % of the button height, clamped to 10..64. The character is laid out
    // and turned into a path so it can be centred by its drawn outline rather than by font
    // metrics.
    const auto font = UiFonts::symbolFont(juce::jlimit(10.0f, 64.0f, (float) juce::jmax(1, button.getHeight()) * 0.72f));
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, juce::String::charToString((juce::juce_wchar) 0x2744), 0.0f, 0.0f);
    juce::Path snowflake;
    glyphs.createPath(snowflake);

    const auto bounds = snowflake.getBounds();
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return; // the typeface has no such glyph

    // This is the centre of the inset body, (width - 2)/2 + 1, so a 40 px wide button centres at x
    // = 20. The translation moves the path's bounding-box centre onto that point.
    const float targetX = juce::jmax(0.0f, (float) button.getWidth() - 2.0f) / 2.0f + 1.0f;
    const float targetY = juce::jmax(0.0f, (float) button.getHeight() - 2.0f) / 2.0f + 1.0f;
    snowflake.applyTransform(
        juce::AffineTransform::translation(targetX - bounds.getCentreX(), targetY - bounds.getCentreY()));
    g.setColour(colour);
    g.fillPath(snowflake);
}

//==================================================================================================
void FuturisticLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                     juce::TextEditor& editor)
{
    // Only the system key's entry gets the glass body; every other editor keeps V4's drawing.
    if (!hasId(editor, systemKeyBoxId))
    {
        juce::LookAndFeel_V4::fillTextEditorBackground(g, width, height, editor);
        return;
    }
    const float w = juce::jmax(0.0f, (float) width - 2.0f);
    const float h = juce::jmax(0.0f, (float) height - 2.0f);
    // hasKeyboardFocus(true) also counts focus held by a child, so the body lights up while the
    // editor or any child of it has focus.
    const auto base = juce::Colour(editor.hasKeyboardFocus(true) ? C::bodyOn : C::bodyOff);
    fillGlassBody(g, base, w, h, juce::jmin(0.35f * h, 8.0f), juce::Colour(C::glossWhite));
}

void FuturisticLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!hasId(editor, systemKeyBoxId))
    {
        juce::LookAndFeel_V4::drawTextEditorOutline(g, width, height, editor);
        return;
    }
    const float w = juce::jmax(0.0f, (float) width - 2.0f);
    const float h = juce::jmax(0.0f, (float) height - 2.0f);
    // Uses the same insets, radius and outline strengths as the key boxes in drawComboBox, so the
    // typed entry matches them.
    g.setColour(accentOutline(editor.hasKeyboardFocus(true) ? 0.75f : 0.35f));
    strokeRoundedRect(g, {1.0f, 1.0f, w, h}, juce::jmin(0.35f * h, 8.0f), 1.2f);
}

//==================================================================================================
void FuturisticLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const float e = enabledFactor(box);
    const float w = juce::jmax(0.0f, (float) width - 2.0f);
    const float h = juce::jmax(0.0f, (float) height - 2.0f);
    // The arrow is centred on the full height rather than on the inset body.
    const float cy = (float) height / 2.0f;
    const bool focused = box.hasKeyboardFocus(true);

    if (isKeyBox(box))
    {
        // The key boxes keep an undimmed body when disabled; only gloss, outline and arrow fade.
        const float r = juce::jmin(0.35f * h, 8.0f);
        const auto base = juce::Colour(focused ? C::bodyOn : C::bodyOff);
        // The gloss alpha is 0.12 × e: 0.12 when enabled and about 0.05 when disabled.
        fillGlassBody(g, base, w, h, r, juce::Colours::white.withAlpha(0.12f * e));

        // The outline also brightens while the list is open, not only on keyboard focus.
        const float k = (focused || box.isPopupActive()) ? 0.75f : 0.35f;
        g.setColour(accentOutline(k * e));
        strokeRoundedRect(g, {1.0f, 1.0f, w, h}, r, 1.2f);

        // s scales the arrow with the box: a 32 px box gives 1 and 64 px gives 2, and anything
        // under 32 stays at 1. The arrow is 8s wide and 6s tall, points down, and is centred 12s
        // from the right edge.
        const float s = juce::jmax(1.0f, (float) height / 32.0f);
        const float ax = (float) width - 12.0f * s;
        g.setColour(juce::Colour(0x0040e0d0).withAlpha(e));
        fillTriangle(g, {ax - 4.0f * s, cy - 2.48f * s}, {ax + 4.0f * s, cy - 2.48f * s}, {ax, cy + 3.52f * s});
        return;
    }

    // The alpha applies to the whole body: 255 when enabled and 107 when disabled.
    const auto alpha = (juce::uint8) juce::roundToInt(255.0f * e);
    g.setGradientFill(verticalGradient(juce::Colour(0xff2a343c).withAlpha(alpha), 0.0f, 0.0f,
                                       juce::Colour(0xff101418).withAlpha(alpha), (float) height));
    // Plain boxes use a fixed 7 px corner whatever their height.
    g.fillRoundedRectangle({1.0f, 1.0f, w, h}, 7.0f);

    g.setColour(juce::Colour(0x0048c8b8).withAlpha((focused ? 0.8f : 0.4f) * e));
    strokeRoundedRect(g, {1.0f, 1.0f, w, h}, 7.0f, 1.1f);

    // Here s = height / 28, at least 1, so a 56 px box draws its arrow twice as large: 10s wide,
    // 7s tall, 16s from the right edge.
    const float s = juce::jmax(1.0f, (float) height / 28.0f);
    const float ax = (float) width - 16.0f * s;
    g.setColour(juce::Colour(C::cyanAccent).withMultipliedAlpha(e));
    fillTriangle(g, {ax - 5.0f * s, cy - 3.0f * s}, {ax + 5.0f * s, cy - 3.0f * s}, {ax, cy + 4.0f * s});
}

juce::Font FuturisticLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font is 48 % of the box height, clamped to 11..42: a 28 px box gets 13.44.
    return UiFonts::font(juce::jlimit(11.0f, 42.0f, (float) juce::jmax(1, box.getHeight()) * 0.48f));
}

juce::PopupMenu::Options FuturisticLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // Starts from V4's options so that only the parent component changes.
    auto options = juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu(box, label);
    // A list is a window of its own, which the window manager may stack under an always-on-top
    // window, and a click on it lands outside that window. From a box in such a window (the
    // settings card's own) the list opens inside the window instead.
    if (auto* top = box.getTopLevelComponent(); top != nullptr && top != &box && top->isOnDesktop() && top->isAlwaysOnTop())
        options = options.withParentComponent(top);
    return options;
}

void FuturisticLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    const int boxW = box.getWidth();
    const int boxH = box.getHeight();
    // The font set here is taller than 1 px, so getLabelFont below returns it unchanged for combo
    // box labels.
    label.setFont(UiFonts::font(juce::jlimit(11.0f, 42.0f, (float) boxH * 0.48f)));
    // This zone on the right is kept for the arrow: half the box height, at least 16. A 28 px box
    // keeps 16 and a 40 px box keeps 20.
    const int arrowZone = juce::jmax(16, juce::roundToInt((float) boxH * 0.5f));

    const bool keyBox = isKeyBox(box);
    // For a 200x28 box, a key box places its label at (2,1) with size 182x26, and other boxes at
    // (8,1) with 176x26. jmax keeps the width at 1 or more on narrow boxes.
    if (keyBox)
        label.setBounds(2, 1, juce::jmax(1, boxW - arrowZone - 2), boxH - 2);
    else
        label.setBounds(8, 1, juce::jmax(1, boxW - arrowZone - 8), boxH - 2);

    const auto justification = keyBox ? juce::Justification::centred : juce::Justification::centredLeft;
    // The label is only changed when it differs, so repeated layouts cause no extra repaints.
    if (label.getJustificationType() != justification)
        label.setJustificationType(justification); // repaints the label
}

juce::Font FuturisticLookAndFeel::getLabelFont(juce::Label& label)
{
    // A font already set on the label (taller than 1 px) wins. Otherwise the size comes from the
    // label height: 72 % clamped to 10..48, so a 20 px label gets 14.4.
    if (label.getFont().getHeight() > 1.0f)
        return label.getFont();
    return UiFonts::font(juce::jlimit(10.0f, 48.0f, (float) juce::jmax(1, label.getHeight()) * 0.72f));
}

//==================================================================================================
void FuturisticLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos,
                                             juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only horizontal linear sliders are restyled; every other style gets V4's drawing.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }

    const float fx = (float) x;
    const float fw = (float) width;
    // The track is 28 % of the slider height, clamped to 8..16, and centred vertically. A 40 px
    // slider gets t = 11.2 with top = cy - 5.6.
    const float t = juce::jlimit(8.0f, 16.0f, 0.28f * (float) height);
    const float cy = (float) y + (float) height / 2.0f;
    const float top = cy - t / 2.0f;
    const float bottom = top + t;

    // Track
    g.setGradientFill(verticalGradient(juce::Colour(0xff05080a), fx, top, juce::Colour(0xff1a2228), bottom));
    // A radius of t/2 turns the track into a pill.
    g.fillRoundedRectangle({fx, top, fw, t}, t / 2.0f);
    g.setColour(juce::Colour(0x4040e0d0));
    strokeRoundedRect(g, {fx, top, fw, t}, t / 2.0f, 1.0f);

    // Centre tick: the bar grows from the middle, so the middle is marked.
    const float cx = fx + fw / 2.0f;
    g.setColour(juce::Colour(0x8c80f0e0));
    g.drawLine(cx, top - 3.0f, cx, bottom + 3.0f, 1.2f);

    // Value bar from the centre to the thumb
    const float px = juce::jlimit(fx, fx + fw, sliderPos);
    // The bar starts at min(centre, thumb) and runs for |thumb - centre| px, so it grows left or
    // right from the middle. Example: track 0..200 with the thumb at 50 draws a bar from 50 over
    // 100 px. With the thumb at the centre the span is 0 and no bar is drawn.
    const float left = juce::jmin(cx, px);
    const float span = std::abs(px - cx);
    if (span > 0.0f)
    {
        g.setGradientFill(
            juce::ColourGradient(juce::Colour(0xff1a8078), left, top, juce::Colour(0xff40ffe0), left + span, top, false));
        g.fillRoundedRectangle({left, top, span, t}, 0.45f * t);
    }

    // Thumb
    const float R = juce::jmax(11.0f, 0.95f * t);
    // A radial gradient (last argument true) centred up and left of the thumb's centre shades it
    // like a lit sphere.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff0f4f8), px - 0.3f * R, cy - R, juce::Colour(0xff3a444c),
                                           px, cy + R, true));
    fillCircle(g, px, cy, R);
    g.setColour(juce::Colour(0xff40ffe8));
    g.drawEllipse(px - R, cy - R, 2.0f * R, 2.0f * R, 1.4f);
}

void FuturisticLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float startAngle, float endAngle, juce::Slider& slider)
{
    // A 6 px margin on each side leaves room for the shadow offset and the rim stroke. Example:
    // 100x80 gives wi=88, hi=68, R=34 and a centre at (x+50, y+40).
    const float wi = juce::jmax(0.0f, (float) width - 12.0f);
    const float hi = juce::jmax(0.0f, (float) height - 12.0f);
    const float R = juce::jmin(wi, hi) / 2.0f;
    const float cx = (float) x + 6.0f + wi / 2.0f;
    const float cy = (float) y + 6.0f + hi / 2.0f;
    // a is the angle of the value and m the middle of the sweep. With a sweep from -2.4 to 2.4 rad
    // and sliderPos 0.25, a = -1.2 and m = 0.
    const float a = startAngle + sliderPos * (endAngle - startAngle);
    const float m = (startAngle + endAngle) / 2.0f;
    // A missing property reads as false, so a knob stays teal unless the flag is set.
    const auto palette = rotaryPalette((bool) slider.getProperties().getWithDefault(uvModeProperty, false));

    // Drop shadow, body and rim
    g.setColour(juce::Colour(0x73000000));
    // The shadow sits 4 px lower and is 2 px wider on each side.
    g.fillEllipse(cx - R - 2.0f, cy - R + 4.0f, 2.0f * R + 4.0f, 2.0f * R + 4.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffd8dee4), cx - 0.4f * R, cy - 0.7f * R,
                                           juce::Colour(0xff3a424a), cx + 0.3f * R, cy + 0.8f * R, true));
    fillCircle(g, cx, cy, R);

    {
        juce::Path rim;
        rim.addEllipse(cx - R, cy - R, 2.0f * R, 2.0f * R);
        g.setGradientFill(verticalGradient(juce::Colour(0xfff4f8fc), cx, cy - R, juce::Colour(0xff1a1e22), cy + R));
        g.strokePath(rim, glassStroke(3.2f));
    }

    // Value arc: grows from the top centre of the sweep towards the value, on either side.
    if (std::abs(a - m) > 0.0015f)
    {
        // The arc runs 5 px inside the rim.
        const float ra = R - 5.0f;
        const float from = juce::jmin(a, m);
        const float to = juce::jmax(a, m);

        juce::Path shadow;
        // A copy offset down and right is stroked first as the arc's shadow.
        shadow.addCentredArc(cx + 0.8f, cy + 1.4f, ra, ra, 0.0f, from, to, true);
        g.setColour(juce::Colour(0x8c000000));
        g.strokePath(shadow, glassStroke(5.0f));

        juce::Path arc;
        arc.addCentredArc(cx, cy, ra, ra, 0.0f, from, to, true);
        // The layers are stroked from thickest to thinnest on the same path, each over the last,
        // which leaves the brightest colour as the thin core.
        const std::pair<juce::Colour, float> layers[] = {
            {palette.arcBase, 4.4f}, {palette.arcBody, 3.6f}, {palette.arcCore, 2.0f}, {palette.arcHighlight, 0.9f}};
        for (const auto& [colour, thickness] : layers)
        {
            g.setColour(colour);
            g.strokePath(arc, glassStroke(thickness));
        }
    }

    // Cap and its gloss
    const float rc = 0.72f * R;
    g.setGradientFill(verticalGradient(juce::Colour(0xff0e1216), cx, cy - rc, juce::Colour(0xff2a3238), cy + rc));
    fillCircle(g, cx, cy, rc);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0x59ffffff), cx - 0.3f * rc, cy - 0.6f * rc,
                                           juce::Colour(0x00ffffff), cx, cy + 0.1f * rc, true));
    g.fillEllipse(cx - 0.85f * rc, cy - 0.85f * rc, 1.2f * rc, 0.9f * rc);

    // Pointer
    const float L = 0.58f * R;
    juce::Path pointer;
    pointer.addRoundedRectangle(-2.2f, -L, 4.4f, 0.72f * L, 1.5f);
    const auto rotation = juce::AffineTransform::rotation(a);

    g.setColour(juce::Colour(0x66000000));
    // A copy offset down and right is filled first as the pointer's shadow.
    g.fillPath(pointer, rotation.translated(cx + 0.6f, cy + 1.0f));
    g.setColour(palette.arcCore);
    g.fillPath(pointer, rotation.translated(cx, cy));
    g.setColour(palette.pointerOutline);
    g.strokePath(pointer, juce::PathStrokeType(0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                 rotation.translated(cx, cy));

    // Centre dot
    const float d = 0.16f * R;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffe8eef2), cx - 0.4f * d, cy - 0.5f * d,
                                           juce::Colour(0xff4a5258), cx, cy + d, true));
    fillCircle(g, cx, cy, d);
}

} // namespace tarvix
