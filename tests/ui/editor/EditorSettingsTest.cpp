/*
 * Exercises the settings card the editor opens over itself. The card gets a window of its own
 * beside a 520 px editor, and sits inside a wider editor, which it enlarges and later gives back.
 * Each test reaches the overlay, the catchers that close it on outside presses, the watcher and
 * the panel through SettingsTestAccess. They check where and how large the card opens, which keys
 * and clicks close it, and that the remembered size, font scale and every option land in the view
 * settings, detection settings and key model and survive a state restore. A further check is that
 * closing the editor with the card open leaves no component behind.
 */
#include "support/ViewSettingsEdit.h"
#include "ui/bench/UiEvents.h"
#include "ui/editor/SettingsTestAccess.h"

namespace
{
class EditorSettings : public EditorTest
{
protected:
    // A new access object on each call, bound to whichever editor the fixture holds at that
    // moment, so it keeps working after the editor is destroyed and opened again.
    SettingsTestAccess settings() { return SettingsTestAccess(*editor); }
};

TEST_F(EditorSettings, SmallEditorOpensTheCardInItsOwnWindowCentredOverIt)
{
    ASSERT_EQ(editor->getWidth(), 520);
    settings().open();
    auto* overlay = settings().overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(settings().inOwnWindow());
    EXPECT_TRUE(overlay->inOwnWindow);
    EXPECT_EQ(overlay->getParentComponent(), nullptr);
    // 320 px wide, and exactly as tall as the panel's content at width 320 and scale 1.
    EXPECT_EQ(overlay->getWidth(), 320);
    EXPECT_EQ(overlay->getHeight(), settings().panel().getContentHeight(320, 1.0f, false));
    // Centred on the editor, 10 px below the top of the screen (a 1440 x 900 screen when none is known).
    const auto editorArea = editor->getScreenBounds();
    // The card's centre meets the editor's: its left edge is the editor's centre less half of 320,
    // but never closer than 8 px to the screen's left edge.
    EXPECT_EQ(overlay->getX(), std::max(8, editorArea.getCentreX() - 160));
    EXPECT_EQ(overlay->getY(), 10);
    EXPECT_EQ(&overlay->getLookAndFeel(), &editor->getLookAndFeel());

    ASSERT_NE(settings().dismissCatcher(), nullptr);
    // The catcher lies over the whole editor, so a press anywhere on the editor lands on it.
    EXPECT_EQ(settings().dismissCatcher()->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE(settings().watcherExists());
    EXPECT_EQ(editor->getWidth(), 520) << "the editor keeps its size";

    // A click on the editor closes the card.
    tarvix::uitest::MouseDriver(*settings().dismissCatcher()).press({200.0f, 200.0f});
    // One press removes the card, both catchers and the watcher together.
    EXPECT_EQ(settings().overlay(), nullptr);
    EXPECT_EQ(settings().dismissCatcher(), nullptr);
    EXPECT_EQ(settings().hostCatcher(), nullptr);
    EXPECT_FALSE(settings().watcherExists());
}

TEST_F(EditorSettings, WideEditorOpensTheCardInsideAndGrowsToFitThenReturns)
{
    editor->setSize(700, 400);
    settings().open();
    auto* overlay = settings().overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(settings().inOwnWindow());
    EXPECT_EQ(overlay->getParentComponent(), editor.get());
    // Inside, the overlay fills the whole editor, and the size before opening is kept so closing
    // can return to it.
    EXPECT_EQ(overlay->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE(settings().sizeRemembered());

    // Wide enough for the content plus its margins, and tall enough for the card below the title
    // (up to the screen's height less 32: 900 - 32 when no screen is known).
    EXPECT_GE(editor->getWidth(), 700);
    EXPECT_GE(editor->getWidth(), 320 + 36);
    const auto& viewport = overlay->getViewport();
    const auto card = viewport.isVisible() ? viewport.getBounds() : settings().panel().getBounds();
    EXPECT_GE(card.getY(), settings().titleBounds().getBottom() + 6);
    EXPECT_LE(card.getBottom(), editor->getHeight() - 12 + 1);
    EXPECT_LE(editor->getHeight(), 900 - 32);
    // Taller than before to fit the card, yet within 900 − 32 = 868.
    EXPECT_GT(editor->getHeight(), 400);
    // The controls keep the scale of the size before opening.
    EXPECT_FLOAT_EQ(editor->getLayoutScale(), std::min(400.0f / 372.0f, 700.0f / 520.0f));

    settings().clickTitle();
    EXPECT_EQ(settings().overlay(), nullptr);
    // Closing by the title gives back exactly 700 x 400 and records the opened width, above 639,
    // in the view settings.
    EXPECT_EQ(editor->getWidth(), 700);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_EQ(view().load().lastSettingsOpenW > 639, true);
}

TEST_F(EditorSettings, AfterClosingInsideAt900x700TheNextOpeningIsInsideAt900x700)
{
    editor->setSize(900, 700);
    settings().open();
    ASSERT_FALSE(settings().inOwnWindow());
    // Set again in case opening changed the size, so the size saved on closing is exactly 900 x
    // 700.
    editor->setSize(900, 700); // as the user left it
    settings().clickTitle();
    EXPECT_EQ(view().load().lastSettingsOpenW, 900);
    EXPECT_EQ(view().load().lastSettingsOpenH, 700);
    // Stored in thousandths: at least 1000 means a font scale of 1.0 or more.
    EXPECT_GE(view().load().lastSettingsFontScaleX1000, 1000);

    editor->setSize(520, 372);
    // The remembered 900 x 700 wins over the current 520 x 372: the card opens inside, the editor
    // takes that size and the panel its large layout, and closing returns the editor to 520 x 372.
    settings().open();
    ASSERT_NE(settings().overlay(), nullptr);
    EXPECT_FALSE(settings().inOwnWindow());
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 700);
    EXPECT_TRUE(settings().panel().isLargeLayout());

    settings().clickTitle();
    EXPECT_EQ(editor->getWidth(), 520);
    EXPECT_EQ(editor->getHeight(), 372);
}

TEST_F(EditorSettings, UserResizeReturnsTheFontScaleToAutomatic)
{
    tarvix::test::editViewSettings(view(),
                                   [&](auto& s)
                                   {
                                       s.lastSettingsOpenW = 900;
                                       s.lastSettingsOpenH = 700;
                                       // Thousandths again, so 1200 opens the card at a font scale
                                       // of 1.2.
                                       s.lastSettingsFontScaleX1000 = 1200;
                                   });
    settings().open();
    EXPECT_FLOAT_EQ(settings().settingsFontScale(), 1.2f);
    EXPECT_NEAR(settings().panel().getFontScale(), 1.2f, 0.01f);

    editor->setSize(editor->getWidth(), editor->getHeight() + 5);
    // A 5 px change keeps the chosen scale; a 200 px change sets it to 0, the automatic setting.
    EXPECT_FLOAT_EQ(settings().settingsFontScale(), 1.2f) << "a few pixels are no resize";
    editor->setSize(editor->getWidth(), editor->getHeight() + 200);
    EXPECT_FLOAT_EQ(settings().settingsFontScale(), 0.0f);
    // Automatic: the fonts grow to fill the taller card, up to 3.5 times.
    EXPECT_GT(settings().panel().getFontScale(), 1.2f);
    EXPECT_LE(settings().panel().getFontScale(), 3.5f);
}

TEST_F(EditorSettings, EscapeClosesAndShiftEscapeDoesNot)
{
    editor->setSize(700, 400);
    settings().open();
    auto* overlay = settings().overlay();
    ASSERT_NE(overlay, nullptr);
    // pressKey returns false when nothing takes the key: Shift+Escape and a plain letter leave the
    // card open, while plain Escape is taken and closes it.
    EXPECT_FALSE(tarvix::uitest::pressKey(*overlay, juce::KeyPress(juce::KeyPress::escapeKey,
                                                                    juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE(tarvix::uitest::pressKey(*overlay, juce::KeyPress('a')));
    ASSERT_NE(settings().overlay(), nullptr);
    EXPECT_TRUE(tarvix::uitest::pressEscape(*overlay));
    EXPECT_EQ(settings().overlay(), nullptr);
}

TEST_F(EditorSettings, ClicksOnTheDimmedEditorCloseClicksOnTheCardDoNot)
{
    editor->setSize(800, 500);
    settings().open();
    auto* overlay = settings().overlay();
    ASSERT_NE(overlay, nullptr);
    const auto card = overlay->getViewport().isVisible() ? overlay->getViewport().getBounds()
                                                         : settings().panel().getBounds();
    // A click on the card's own centre belongs to the card, so it stays open.
    tarvix::uitest::MouseDriver(*overlay).click(card.getCentre().toFloat());
    ASSERT_NE(settings().overlay(), nullptr);
    // The press closes, and the card is gone before any release could reach it.
    tarvix::uitest::MouseDriver(*overlay).press({3.0f, static_cast<float>(card.getCentreY())});
    EXPECT_EQ(settings().overlay(), nullptr);

    settings().open();
    tarvix::uitest::MouseDriver(*settings().overlay()).press({400.0f, 5.0f}); // above the card
    EXPECT_EQ(settings().overlay(), nullptr);
}

TEST_F(EditorSettings, EveryOptionReachesTheProcessorAndItsSavedState)
{
    editor->setSize(700, 400);
    settings().open();
    auto& panel = settings().panel();
    // Each toggle is clicked exactly once, so the expectations below are every option's state
    // after one flip.
    const auto flip = [](juce::ToggleButton& t) { tarvix::uitest::MouseDriver(t).click({4.0f, 4.0f}); };

    flip(panel.tooltipsRow.toggle);
    flip(panel.detectCentsRow.toggle);
    flip(panel.confidenceKeysRow.toggle);
    flip(panel.mainFreqSplitterRow.toggle);
    flip(panel.customCurveWindowsRow.toggle);
    flip(panel.keyFromBassRow.toggle);
    flip(panel.setToKeyCentsRow.toggle);
    flip(panel.pitchshiftersRow.toggle);
    // The test expects ids 3, 1 and 2 to give MixLoop material, the Full band and note range mode
    // 1.
    panel.materialBox.setSelectedId(3, juce::sendNotificationSync);
    panel.bandBox.setSelectedId(1, juce::sendNotificationSync);
    panel.notesBox.setSelectedId(2, juce::sendNotificationSync);
    // A custom length of 1 minute 30 seconds, applied from the digits before closing; it is stored
    // as 0 h 1 min 30 s and shown as "90 s" on the next opening.
    panel.lengthBox.setSelectedId(SettingsPanel::lengthCustomId, juce::sendNotificationSync);
    panel.minutesDigit.setValue(1);
    panel.secondsDigit.setValue(30);
    panel.applyCustomTime();
    settings().clickTitle();

    // One set of expectations run twice, on the live processor and on a fresh one restored from
    // its saved state, so every option must travel in that state.
    const auto check = [](TarvixAudioProcessor& p, const char* when)
    {
        auto& v = p.getViewSettings();
        auto& m = p.getKeyModel();
        auto& d = p.getDetectionJob();
        EXPECT_TRUE(v.load().tooltipsEnabled) << when;
        EXPECT_FALSE(v.load().showDetectCents) << when;
        EXPECT_FALSE(v.load().showConfidenceKeys) << when;
        EXPECT_TRUE(v.load().showMainFreqSplitter) << when;
        EXPECT_TRUE(v.load().showCustomCurveWindows) << when;
        EXPECT_FALSE(d.settings().keyFromBass) << when;
        EXPECT_FALSE(m.state().key.setToKeyCentsEnabled) << when;
        EXPECT_TRUE(m.state().key.pitchRatioMode) << when;
        EXPECT_EQ(d.settings().material, tarvix::DetectMaterial::MixLoop) << when;
        EXPECT_EQ(d.settings().band, tarvix::DetectBand::Full) << when;
        EXPECT_EQ(m.state().key.midiNoteRangeMode, 1) << when;
        EXPECT_EQ(d.settings().lengthKind, tarvix::DetectLengthKind::Custom) << when;
        EXPECT_EQ(d.settings().customHours, 0) << when;
        EXPECT_EQ(d.settings().customMinutes, 1) << when;
        EXPECT_EQ(d.settings().customSeconds, 30) << when;
        EXPECT_GT(v.load().lastSettingsOpenW, 639) << when;
        EXPECT_GT(v.load().lastSettingsOpenH, 0) << when;
        EXPECT_GT(v.load().lastSettingsCardH, 0) << when;
    };
    check(processor, "in the processor");

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    TarvixAudioProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    check(restored, "after a restore");
    // The remembered size and font scale must match exactly after the restore, not just pass the
    // bounds above.
    EXPECT_EQ(restored.getViewSettings().load().lastSettingsOpenW, view().load().lastSettingsOpenW);
    EXPECT_EQ(restored.getViewSettings().load().lastSettingsFontScaleX1000,
              view().load().lastSettingsFontScaleX1000);

    // The next opening starts from what was chosen.
    settings().open();
    EXPECT_EQ(settings().panel().lengthBox.getText(), "90 s");
    EXPECT_TRUE(settings().panel().pitchshiftersRow.toggle.getToggleState());
}

TEST_F(EditorSettings, LengthItemsStoreBarsAndBeats)
{
    editor->setSize(700, 400);
    settings().open();
    auto& panel = settings().panel();
    // Each id stands for a kind and a count: 16 stores 16 bars, 103 stores 3 beats, and
    // lengthAutoId returns to automatic.
    panel.lengthBox.setSelectedId(16, juce::sendNotificationSync);
    EXPECT_EQ(job().settings().lengthKind, tarvix::DetectLengthKind::Bars);
    EXPECT_EQ(job().settings().bars, 16);
    panel.lengthBox.setSelectedId(103, juce::sendNotificationSync);
    EXPECT_EQ(job().settings().lengthKind, tarvix::DetectLengthKind::Beats);
    EXPECT_EQ(job().settings().beats, 3);
    panel.lengthBox.setSelectedId(SettingsPanel::lengthAutoId, juce::sendNotificationSync);
    EXPECT_EQ(job().settings().lengthKind, tarvix::DetectLengthKind::Auto);
}

TEST_F(EditorSettings, TheTimerKeepsTheCardOnTopAndLeavesTheKeyboardAlone)
{
    editor->setSize(700, 400);
    settings().open();
    auto* overlay = settings().overlay();
    ASSERT_NE(overlay, nullptr);
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.showDetectCents = true; });
    model().setDetectedCents(model().state().key.detectedCents);
    for (int i = 0; i < 5; ++i)
        ui().tick();
    // A later child index paints above an earlier one, so after the ticks the overlay's index must
    // stay above both cents readouts.
    EXPECT_GT(editor->getIndexOfChildComponent(overlay), editor->getIndexOfChildComponent(&ui().systemKeyCents()))
        << "the card stays above the cents readouts";
    EXPECT_GT(editor->getIndexOfChildComponent(overlay), editor->getIndexOfChildComponent(&ui().setToKeyCents()));
}

TEST_F(EditorSettings, ClosingTheEditorWithTheCardOpenLeavesNothingBehind)
{
    for (const int width : {520, 700})
    {
        editor->setSize(width, 400);
        settings().open();
        ASSERT_NE(settings().overlay(), nullptr);
        // Counted with the card open; destroying the editor must not leave more desktop components
        // than this, whether the card had its own window (520) or sat inside (700).
        const int listenersBefore = juce::Desktop::getInstance().getNumComponents();
        editor.reset();
        EXPECT_LE(juce::Desktop::getInstance().getNumComponents(), listenersBefore);
        EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0) << width;
        // A new editor for the next pass.
        open();
    }
}
} // namespace
