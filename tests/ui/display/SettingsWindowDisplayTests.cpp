// The settings card and the hover help on a virtual display with a window manager
// (run_with_display.sh): real windows, real keyboard focus, real clicks through xdotool.
// Screenshots of what the tests set up go to <build>/artefacts/settings.
#include "ScreenInput.h"
#include "support/ViewSettingsEdit.h"
#include "ui/editor/SettingsTestAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using tarvix::screen::pumpFor;
using tarvix::screen::pumpUntil;

// Real input, as the X server delivers it to whichever window it reaches.
bool xdotool(const juce::String& arguments)
{
    return tarvix::screen::xdotool(juce::StringArray::fromTokens(arguments, false));
}

juce::File artefacts()
{
    return tarvix::screen::artefactsFolder("settings");
}

void screenshot(const juce::String& name)
{
    pumpFor(500); // let the windows paint, on a loaded machine too
    const auto file = artefacts().getChildFile(name + ".png");
    std::system(("import -window root '" + file.getFullPathName() + "' >/dev/null 2>&1").toRawUTF8());
}

// The editor in a host-like window with a title bar, as a plug-in host or the app shows it.
struct HostWindow
{
    explicit HostWindow(TarvixAudioProcessor& processor, juce::Point<int> topLeft = {250, 220})
        : window("Host", juce::Colours::black, 0)
    {
        window.setUsingNativeTitleBar(true);
        editor = new TarvixAudioProcessorEditor(processor);
        window.setContentOwned(editor, true);
        window.setTopLeftPosition(topLeft);
        window.setVisible(true);
        EXPECT_TRUE(pumpUntil([this] { return editor->isShowing(); }));
        pumpFor(100);
    }

    juce::DocumentWindow window;
    TarvixAudioProcessorEditor* editor = nullptr;
};

// A press held as long as a hand holds it, so the 16 ms poll of the buttons sees it.
void click(juce::Point<int> screen)
{
    xdotool("mousemove " + juce::String(screen.x) + " " + juce::String(screen.y) + " mousedown 1");
    pumpFor(80);
    xdotool("mouseup 1");
}

// Hands the keyboard to a field, as a click into it does, once its window holds the X focus. The
// click itself is left out here: the window manager's handling of a press (focus, raise) moves the
// X focus while JUCE handles the press, so whether the press's own focus request holds is a matter
// of timing (seen in slow sanitizer builds). What is tested is what the field does with typed keys
// while the editor's timer runs.
bool focusForTyping(juce::Component& field)
{
    if (!tarvix::screen::giveKeyboardToWindowOf(field))
        return false;
    field.grabKeyboardFocus();
    return pumpUntil([&] { return field.hasKeyboardFocus(false); });
}

// Every keyboard focus change, for a failure message.
struct FocusLog : juce::FocusChangeListener
{
    FocusLog() { juce::Desktop::getInstance().addFocusChangeListener(this); }
    ~FocusLog() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    void globalFocusChanged(juce::Component* now) override
    {
        changes += std::string(" -> ") + (now == nullptr ? "nothing" : typeid(*now).name());
    }
    std::string changes;
};

// Where the keyboard is, for a failure message.
std::string focusReport(juce::Component& expected)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = expected.getPeer();
    return std::string("focused: ") + (focused == nullptr ? "nothing" : typeid(*focused).name())
           + ", window has the keyboard: " + (peer != nullptr && peer->isFocused() ? "yes" : "no")
           + ", pointer over the field: " + (expected.isMouseOver(true) ? "yes" : "no");
}

// Types one key at a time through the window's own key handling, as the X server's key events
// arrive there, each seen by the field before the next, with the message loop (and so the
// editor's timer) running between them. The field must keep the keyboard throughout: that is what
// the timer must not take. (The keys do not go through the X server: its focus is moved by the
// window manager at times, and a key delivered elsewhere tells nothing about the editor.)
void typeSlowly(juce::TextEditor& field, const juce::String& keys)
{
    auto* peer = field.getPeer();
    ASSERT_NE(peer, nullptr);
    for (int i = 0; i < keys.length(); ++i)
    {
        ASSERT_TRUE(field.hasKeyboardFocus(false)) << "the field lost the keyboard before key " << i << "; "
                                                   << focusReport(field);
        const auto character = keys[i];
        peer->handleKeyPress(juce::KeyPress(character, juce::ModifierKeys(), character));
        const auto typed = keys.substring(0, i + 1);
        EXPECT_TRUE(pumpUntil([&] { return field.getText() == typed; })) << field.getText();
        pumpFor(150);
    }
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
}

// What happens to the card's window while it is watched: every size and place it takes, and how
// often it is raised.
struct CardWatch : juce::ComponentListener
{
    explicit CardWatch(juce::Component& c) : component(&c) { c.addComponentListener(this); }
    ~CardWatch() override
    {
        if (component != nullptr)
            component->removeComponentListener(this);
    }
    void componentMovedOrResized(juce::Component& c, bool, bool) override { seen.add(c.getScreenBounds()); }
    void componentBroughtToFront(juce::Component&) override { ++raises; }

    juce::Component::SafePointer<juce::Component> component;
    juce::Array<juce::Rectangle<int>> seen;
    int raises = 0;
};

struct SettingsOnScreen : ::testing::Test
{
    void TearDown() override { processor.getDetectionJob().stopKeyDetectThread(); }

    TarvixAudioProcessor processor;
};

TEST_F(SettingsOnScreen, OwnWindowTakesTheKeyboardEscapeClosesShiftEscapeDoesNot)
{
    HostWindow host(processor);
    SettingsTestAccess settings(*host.editor);
    settings.open();
    auto* overlay = settings.overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(settings.inOwnWindow());
    EXPECT_TRUE(overlay->isOnDesktop());
    EXPECT_TRUE(pumpUntil([&] { return overlay->hasKeyboardFocus(true); })) << "the card's window has the keyboard";
    {
        // The editor's timer keeps the card above the editor's own children; the card's own window
        // is always on top already, and raising it on X11 asks the window manager to activate it.
        // A second's worth of the timer's ticks, run directly: a timer that raises the window does
        // so on every tick. The tick also hands on X events waiting in Xlib's queue, and the window
        // manager's own restack after the card took the keyboard may be among them: one is allowed.
        CardWatch watch(*overlay);
        TarvixEditorTestAccess editorTimer(*host.editor);
        for (int tick = 0; tick < 24; ++tick)
            editorTimer.tick();
        EXPECT_LE(watch.raises, 1) << "the card's window was raised on " << watch.raises << " of 24 ticks";
    }
    // The place asked for is SettingsPlacementTest's. Where the window manager finally puts the
    // window is its own affair: after other windows came and went in the same run it has taken the
    // screen's top edge instead of the 10 px below it asked for, in about one full run in four.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_EQ(overlay->getScreenBounds().getWidth(), 320);
    EXPECT_TRUE(screen.contains(overlay->getScreenBounds())) << overlay->getScreenBounds().toString();
    // Without a compositor the catcher window would be a dark block over the host: it stays off.
    if (!juce::Desktop::canUseSemiTransparentWindows())
    {
        EXPECT_FALSE(settings.hostCatcher()->isOnDesktop());
    }
    screenshot("settings-own-window");

    xdotool("key shift+Escape");
    pumpFor(300);
    ASSERT_NE(settings.overlay(), nullptr) << "Shift+Escape leaves the card open";

    xdotool("key Escape");
    EXPECT_TRUE(pumpUntil([&] { return settings.overlay() == nullptr; })) << "Escape closes";
}


// The window manager takes in a new window while the app goes on: the card's window must come up
// at its full size and keep it. (Shown at 1 x 1 and moved afterwards, the window manager's answer
// to the first size arrived after the move and shrank the card to a speck in the corner, for good
// in about one opening in four.) Where the window manager puts it is its own affair: it has been
// seen to take the top-left corner instead of the asked-for place, so the place is only checked to
// be on the screen.
TEST_F(SettingsOnScreen, OwnWindowComesUpAtItsFullSizeAndKeepsIt)
{
    HostWindow host(processor);
    SettingsTestAccess settings(*host.editor);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE("opening " + std::to_string(round + 1));
        // A real click on the title, as the window manager sees it too (it focuses and raises the
        // editor's window on the press while the card's window comes up).
        const auto title = host.editor->localPointToGlobal(settings.titleBounds().getCentre());
        xdotool("mousemove " + juce::String(title.x + round % 2) + " " + juce::String(title.y) + " click 1");
        ASSERT_TRUE(pumpUntil([&] { return settings.overlay() != nullptr; })) << "a click on the title opens the card";
        auto* overlay = settings.overlay();
        ASSERT_TRUE(settings.inOwnWindow());
        const juce::Rectangle<int> size(320, settings.panel().getContentHeight(320, 1.0f, false));
        EXPECT_EQ(overlay->getScreenBounds().withZeroOrigin(), size) << "the card as it came up";
        CardWatch log(*overlay);
        // Until the window manager has framed it (its window has a parent other than the root),
        // and a little longer for its last answers.
        ASSERT_TRUE(pumpUntil([&] { return overlay->isShowing() && tarvix::screen::isFramedByWindowManager(*overlay); }));
        pumpFor(250);

        for (const auto& bounds : log.seen)
            EXPECT_EQ(bounds.withZeroOrigin(), size) << "the card went to " << bounds.toString() << " after coming up";
        const auto onScreen = tarvix::screen::windowGeometry(*overlay);
        EXPECT_EQ(onScreen, overlay->getScreenBounds()) << "the X window and the card disagree";
        EXPECT_EQ(onScreen.withZeroOrigin(), size);
        EXPECT_TRUE(screen.contains(onScreen)) << onScreen.toString();

        settings.clickTitle();
        ASSERT_EQ(settings.overlay(), nullptr) << "a second click on the title closes the card";
        pumpFor(50);
    }
}

TEST_F(SettingsOnScreen, ClickOnTheEditorClosesTheOwnWindowClickElsewhereDoesNot)
{
    HostWindow host(processor);
    SettingsTestAccess settings(*host.editor);
    settings.open();
    ASSERT_TRUE(pumpUntil([&] { return settings.overlay() != nullptr && settings.overlay()->isShowing(); }));
    pumpFor(100);

    // Far from the editor and the card.
    click({1000, 740});
    pumpFor(300);
    ASSERT_NE(settings.overlay(), nullptr) << "a click elsewhere leaves the card open";

    // The card itself.
    click(settings.overlay()->getScreenBounds().getCentre());
    pumpFor(300);
    ASSERT_NE(settings.overlay(), nullptr) << "a click on the card leaves it open";

    // The host window's title bar, above the editor.
    click(host.editor->getScreenBounds().getTopLeft().translated(60, -10));
    EXPECT_TRUE(pumpUntil([&] { return settings.overlay() == nullptr; })) << "a click on the host frame closes";

    settings.open();
    ASSERT_TRUE(pumpUntil([&] { return settings.overlay() != nullptr && settings.overlay()->isShowing(); }));
    pumpFor(100);
    click(host.editor->getScreenBounds().getBottomLeft().translated(40, -40));
    EXPECT_TRUE(pumpUntil([&] { return settings.overlay() == nullptr; })) << "a click on the editor closes";
}

// The card's boxes open their lists from a window the window manager keeps on top, and the lists
// are longer than the room under the Length box. Every item must be reachable with the mouse: the
// list lies above the card, and a click on it is never a click outside the card.
TEST_F(SettingsOnScreen, EveryItemOfTheOwnWindowsListsCanBeClicked)
{
    HostWindow host(processor);
    SettingsTestAccess settings(*host.editor);
    settings.open();
    auto* overlay = settings.overlay();
    ASSERT_TRUE(overlay != nullptr && settings.inOwnWindow());
    ASSERT_TRUE(pumpUntil([&] { return overlay->isShowing() && tarvix::screen::isFramedByWindowManager(*overlay); }));
    pumpFor(250);
    auto& panel = settings.panel();
    auto& box = panel.lengthBox;

    // Each row of the list is as high as the box's text; the custom time item is the last.
    const auto openList = [&]
    {
        click(box.getScreenBounds().getCentre());
        return pumpUntil([&] { return box.isPopupActive(); });
    };
    ASSERT_TRUE(openList());
    pumpFor(300); // the window manager's answer to the press on the card (focus, raise) comes now
    // The list, wherever it was put: a window of its own or a part of the card's.
    juce::Component* list = nullptr;
    ASSERT_TRUE(pumpUntil([&]
                          {
                              auto& desktop = juce::Desktop::getInstance();
                              for (int i = 0; i < desktop.getNumComponents(); ++i)
                                  if (auto* c = desktop.getComponent(i); c->getName() == "menu" && c->isShowing())
                                      list = c;
                              for (auto* c : overlay->getChildren())
                                  if (c->getName() == "menu" && c->isShowing())
                                      list = c;
                              return list != nullptr;
                          }));
    const auto listArea = list->getScreenBounds();
    EXPECT_TRUE(overlay->getScreenBounds().contains(listArea))
        << "the list " << listArea.toString() << " hangs out of the card " << overlay->getScreenBounds().toString();
    screenshot("settings-length-list");

    // The last item, with a real click.
    click({listArea.getCentreX(), listArea.getBottom() - 12});
    EXPECT_TRUE(pumpUntil([&] { return !box.isPopupActive(); }));
    pumpFor(300);
    ASSERT_NE(settings.overlay(), nullptr) << "a click on the card's list closed the card";
    EXPECT_EQ(box.getSelectedId(), SettingsPanel::lengthCustomId);
    EXPECT_EQ(processor.getDetectionJob().settings().lengthKind, tarvix::DetectLengthKind::Custom) << "custom time stored";
    EXPECT_TRUE(panel.minutesDigit.isVisible());
    screenshot("settings-custom-time-chosen");

    // And an item in the middle of another box.
    auto& material = panel.materialBox;
    click(material.getScreenBounds().getCentre());
    ASSERT_TRUE(pumpUntil([&] { return material.isPopupActive(); }));
    pumpFor(300);
    material.hidePopup();
    EXPECT_TRUE(pumpUntil([&] { return !material.isPopupActive(); }));
    ASSERT_NE(settings.overlay(), nullptr);
}

TEST_F(SettingsOnScreen, InsideTheEditorATimeDigitTakesThreeTypedDigitsWhileTheTimerRuns)
{
    HostWindow host(processor);
    // The window manager may still answer the window's first configuration with the old size.
    ASSERT_TRUE(pumpUntil([&]
                          {
                              if (host.editor->getWidth() != 700)
                                  host.editor->setSize(700, 420);
                              return host.editor->getWidth() == 700;
                          }));
    pumpFor(100);
    const auto sizeBefore = host.editor->getLocalBounds();
    SettingsTestAccess settings(*host.editor);
    settings.open();
    ASSERT_NE(settings.overlay(), nullptr);
    ASSERT_FALSE(settings.inOwnWindow());
    auto& panel = settings.panel();
    panel.lengthBox.setSelectedId(SettingsPanel::lengthCustomId, juce::sendNotificationSync);
    pumpFor(200);

    auto& digit = panel.minutesDigit;
    FocusLog focusLog;
    ASSERT_TRUE(focusForTyping(digit.digitEditor))
        << focusReport(digit.digitEditor) << "; focus changes:" << focusLog.changes;
    // Slow typing: the 41 ms timer runs several times between the keys.
    typeSlowly(digit.digitEditor, "130");
    // 130 minutes is past the field's 59.
    EXPECT_TRUE(pumpUntil([&] { return processor.getDetectionJob().settings().customMinutes == 59; }))
        << processor.getDetectionJob().settings().customMinutes;
    EXPECT_EQ(digit.getValue(), 59);

    auto& seconds = panel.secondsDigit;
    ASSERT_TRUE(focusForTyping(seconds.digitEditor)) << focusReport(seconds.digitEditor);
    typeSlowly(seconds.digitEditor, "30");
    EXPECT_TRUE(pumpUntil([&] { return processor.getDetectionJob().settings().customSeconds == 30; }));
    EXPECT_EQ(panel.lengthBox.getText(), juce::String(59 * 60 + 30) + " s");
    // Taken after the typing: the screenshot tool's own use of the X server can move the focus.
    screenshot("settings-in-editor");

    // Escape with the focus in the card closes it, Shift+Escape does not. These are real keys: the
    // window must hold the X focus first.
    ASSERT_TRUE(tarvix::screen::giveKeyboardToWindowOf(*settings.overlay()));
    settings.overlay()->grabKeyboardFocus();
    ASSERT_TRUE(pumpUntil([&] { return settings.overlay()->hasKeyboardFocus(true); }));
    xdotool("key shift+Escape");
    pumpFor(300);
    ASSERT_NE(settings.overlay(), nullptr);
    xdotool("key Escape");
    EXPECT_TRUE(pumpUntil([&] { return settings.overlay() == nullptr; }));
    EXPECT_EQ(host.editor->getLocalBounds(), sizeBefore) << "back to its size before the card";
}

TEST_F(SettingsOnScreen, ClosingTheEditorWhileTheOwnWindowIsOpenFiftyTimes)
{
    const int baseline = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 50; ++i)
    {
        {
            HostWindow host(processor);
            SettingsTestAccess(*host.editor).open();
            pumpFor(20);
        }
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), baseline) << "round " << i;
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0) << "round " << i;
        pumpFor(20); // asynchronous calls posted by the card find no editor
    }
}

// "Click again to type", with real clicks: the second click lands while the list is open (the
// list takes it for itself and closes), and what follows is typed into the box's entry. Typing
// starts once the window manager has handed the window its keyboard back after the click, as a
// person's keys only reach the window then.
TEST_F(SettingsOnScreen, ANoteBoxClickedAgainTakesTypedNotes)
{
    HostWindow host(processor);
    SettingsTestAccess access(*host.editor);
    TarvixEditorTestAccess ui(*host.editor);
    struct Case
    {
        const char* name;
        tarvix::NoteKeyComboBox& box;
        juce::TextEditor& entry;
        const char* typed;
        std::function<int()> note;
    };
    auto& model = processor.getKeyModel();
    const std::vector<Case> cases{
        {"Set to Key", ui.setToKeyBox(), ui.setToKeyEditor(), "A4",
         [&] { return model.state().key.targetMidi; }},
        {"system key", ui.systemKeyBox(), ui.systemKeyEditor(), "D3",
         [&] { return model.state().key.detectedMidi; }},
    };
    const std::vector<int> expected{69, 50};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // The window manager may keep a first click on a window for itself (to focus it): the
        // click is repeated, a pixel aside, until the list shows.
        const auto centre = c.box.getScreenBounds().getCentre();
        for (int attempt = 0; attempt < 3 && !c.box.isPopupActive(); ++attempt)
        {
            xdotool("mousemove " + juce::String(centre.x + attempt) + " " + juce::String(centre.y) + " click 1");
            pumpUntil([&] { return c.box.isPopupActive(); }, 1500);
        }
        ASSERT_TRUE(c.box.isPopupActive()) << "a click opens the list";
        pumpFor(400); // as long as a hand takes to click again
        xdotool("click 1");
        ASSERT_TRUE(pumpUntil([&] { return c.entry.isVisible(); })) << "the second click opens the typed entry";
        EXPECT_FALSE(c.box.isPopupActive());
        // The window manager takes the window's keyboard for the click and gives it back when it
        // is done (on a loaded machine that has taken seconds); typing starts once it is back.
        auto* peer = c.entry.getPeer();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return peer->isFocused() && c.entry.hasKeyboardFocus(false); }, 8000))
            << focusReport(c.entry);
        pumpFor(300);
        ASSERT_TRUE(c.entry.isVisible()) << "the entry stays open after the release";
        ASSERT_TRUE(c.entry.hasKeyboardFocus(false)) << focusReport(c.entry);
        if (i == 0)
            screenshot("note-box-typing");
        xdotool(juce::String("type --delay 60 ") + c.typed);
        EXPECT_TRUE(pumpUntil([&] { return c.entry.getText() == c.typed; })) << c.entry.getText();
        xdotool("key Return");
        EXPECT_TRUE(pumpUntil([&] { return !c.entry.isVisible(); }));
        EXPECT_EQ(c.note(), expected[i]);
        EXPECT_TRUE(c.box.isVisible());
    }
}

TEST_F(SettingsOnScreen, TipShowsOverTheEditor)
{
    tarvix::test::editViewSettings(processor.getViewSettings(), [&](auto& s) { s.tooltipsEnabled = true; });
    HostWindow host(processor);
    SettingsTestAccess access(*host.editor);
    auto& button = access.detectButton();
    xdotool("mousemove " + juce::String(button.getScreenBounds().getCentreX()) + " "
            + juce::String(button.getScreenBounds().getCentreY()));
    EXPECT_TRUE(pumpUntil([&] { return !access.hover().getTipBounds().isEmpty(); }, 3000));
    EXPECT_EQ(access.hover().getTipBounds().getY(), button.getBottom() + 6);
    screenshot("hover-tip");

    // Off in the settings removes it at once.
    host.editor->setSize(700, 420);
    access.open();
    access.panel().tooltipsRow.toggle.triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return !processor.getViewSettings().load().tooltipsEnabled; }));
    EXPECT_TRUE(access.hover().getTipBounds().isEmpty());
}
} // namespace
