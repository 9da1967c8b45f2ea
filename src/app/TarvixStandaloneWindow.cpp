/*
 * Builds the standalone app's main window: a DocumentWindow that owns a StandalonePluginHolder, a
 * content component stacking a muted-input bar over the processor's editor, and a constrainer that
 * sends window resizes through the editor's own constrainer. The constructor creates the holder,
 * then the content, then places the window from its saved position, and finally sets resizability,
 * logging each step to the start-up log. The constrainer borrows the content component:
 * updateContent hands it the pointer, and resetToDefaultState clears it. The saved position is
 * written back in the destructor so the next start can restore it.
 */
#include "app/TarvixStandaloneWindow.h"

#if JucePlugin_Build_Standalone

#include "app/StartupLog.h"

#include <limits>

namespace tarvix
{

//==============================================================================
// The bar above the editor that explains why nothing is heard while the input is muted.
class NotificationArea : public juce::Component
{
public:
    // Bar height in pixels; it is added to the content height and to the window border whenever
    // the bar is shown.
    static constexpr int height = 30;

    // The listener is the content component, so clicking Settings opens the holder's audio
    // settings dialog.
    explicit NotificationArea(juce::Button::Listener* settingsButtonListener)
    {
        setOpaque(true);
        notification.setColour(juce::Label::textColourId, juce::Colours::black);
        settingsButton.addListener(settingsButtonListener);
        addAndMakeVisible(notification);
        addAndMakeVisible(settingsButton);
    }

    // A one-pixel dark line along the bottom edge, with the rest filled light.
    void paint(juce::Graphics& g) override
    {
        auto r = getLocalBounds();
        g.setColour(juce::Colours::darkgoldenrod);
        g.fillRect(r.removeFromBottom(1));
        g.setColour(juce::Colours::lightgoldenrodyellow);
        g.fillRect(r);
    }

    void resized() override
    {
        auto r = getLocalBounds().reduced(5);
        // Inside a 5 px inset, the button takes the rightmost 70 px and the label takes the rest.
        settingsButton.setBounds(r.removeFromRight(70));
        notification.setBounds(r);
    }

private:
    juce::Label notification{"notification", "Audio input is muted to avoid feedback loop"};
    juce::TextButton settingsButton{"Settings..."};
};

//==============================================================================
// Notification bar plus the processor's editor; sizes itself around the editor.
class TarvixStandaloneWindow::MainContentComponent : public juce::Component,
                                                     private juce::Value::Listener,
                                                     private juce::Button::Listener,
                                                     private juce::ComponentListener
{
public:
    // The editor exists only if the processor has one. The unique_ptr owns it, and the destructor
    // tells the processor before deleting it.
    explicit MainContentComponent(TarvixStandaloneWindow& window)
        : owner(window), notification(this),
          editor(owner.getAudioProcessor()->hasEditor()
                     ? owner.getAudioProcessor()->createEditorIfNeeded()
                     : nullptr)
    {
        // Refers to the holder's mute value, so a change made in the settings dialog reaches
        // valueChanged.
        inputMutedValue.referTo(owner.pluginHolder->getMuteInputValue());

        if (editor != nullptr)
        {
            editor->addComponentListener(this);
            // Sizes this component to the editor before it is shown.
            componentMovedOrResized(*editor, false, true);
            addAndMakeVisible(editor.get());
        }

        // Added hidden; inputMutedChanged decides its visibility.
        addChildComponent(notification);

        // Only a processor that could feed its output back into its input gets the warning.
        if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
        {
            inputMutedValue.addListener(this);
            shouldShowNotification = inputMutedValue.getValue();
        }

        // Runs even without a feedback loop: the flag is then false, so the bar stays hidden and
        // the component is sized to the editor alone.
        inputMutedChanged(shouldShowNotification);
    }

    // The listener is removed and the processor is told first, so it stops referring to an editor
    // that is about to be deleted.
    ~MainContentComponent() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener(this);
            owner.pluginHolder->processor->editorBeingDeleted(editor.get());
            editor = nullptr;
        }
    }

    void resized() override
    {
        auto r = getLocalBounds();
        if (shouldShowNotification)
            notification.setBounds(r.removeFromTop(NotificationArea::height));

        if (editor != nullptr)
        {
            // The editor may carry a transform, so the top-left corner is mapped into its
            // coordinates. When the editor itself caused the resize, it is only moved; resizing it
            // again would fight its own size change.
            const auto newPos = r.getTopLeft().toFloat().transformedBy(editor->getTransform().inverted());
            if (preventResizingEditor)
                editor->setTopLeftPosition(newPos.roundToInt());
            else
                editor->setBoundsConstrained(
                    editor->getLocalArea(this, r.toFloat()).withPosition(newPos).toNearestInt());
        }
    }

    // Null when there is no editor; DecoratorConstrainer then falls back to the default checks.
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const
    {
        return editor != nullptr ? editor->getConstrainer() : nullptr;
    }

    // Everything between the window's outer bounds and the editor: the native frame if the peer
    // reports one, the window's content border, and the bar's height at the top. For example, with
    // no native frame, a 26 px title bar and the bar shown, this is 56 at the top and 0 on the
    // other sides.
    juce::BorderSize<int> computeBorder() const
    {
        juce::BorderSize<int> nativeFrame;
        if (auto* peer = owner.getPeer())
            if (const auto frameSize = peer->getFrameSizeIfPresent())
                nativeFrame = *frameSize;

        return nativeFrame.addedTo(owner.getContentComponentBorder())
            .addedTo(juce::BorderSize<int>{shouldShowNotification ? NotificationArea::height : 0, 0, 0, 0});
    }

private:
    void inputMutedChanged(bool muted)
    {
        shouldShowNotification = muted;
        notification.setVisible(shouldShowNotification);

        if (editor != nullptr)
        {
            // The window follows this size change because the content was set with resize-to-fit.
            const auto rect = getSizeToContainEditor();
            setSize(rect.getWidth(),
                    rect.getHeight() + (shouldShowNotification ? NotificationArea::height : 0));
        }
    }

    void valueChanged(juce::Value& value) override { inputMutedChanged(value.getValue()); }
    void buttonClicked(juce::Button*) override { owner.pluginHolder->showAudioSettingsDialog(); }

    // The editor resized itself. The flag stays true only while setSize runs, so the resized() it
    // triggers repositions the editor without resizing it.
    void componentMovedOrResized(juce::Component&, bool, bool) override
    {
        const juce::ScopedValueSetter<bool> scope(preventResizingEditor, true);
        if (editor != nullptr)
        {
            const auto rect = getSizeToContainEditor();
            setSize(rect.getWidth(),
                    rect.getHeight() + (shouldShowNotification ? NotificationArea::height : 0));
        }
    }

    // The editor's bounds in this component's coordinates, transform included; empty when there is
    // no editor.
    juce::Rectangle<int> getSizeToContainEditor() const
    {
        return editor != nullptr ? getLocalArea(editor.get(), editor->getLocalBounds())
                                 : juce::Rectangle<int>{};
    }

    TarvixStandaloneWindow& owner;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool shouldShowNotification = false;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainContentComponent)
};

//==============================================================================
// Lets a resizable editor constrain the window's size, so the window is never resized to a size
// the editor then refuses (which would make the window jump twice).
struct TarvixStandaloneWindow::DecoratorConstrainer : public juce::ComponentBoundsConstrainer
{
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override
    {
        // No content or no editor constrainer means plain checks against the window's own limits.
        auto* decorated = contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;
        if (decorated == nullptr)
        {
            ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                    isStretchingLeft, isStretchingBottom, isStretchingRight);
            return;
        }

        const auto border = contentComponent->computeBorder();
        const auto requestedBounds = bounds;
        // The border is removed so the editor's constrainer judges only the area it would get,
        // then the border is added back.
        border.subtractFrom(bounds);
        decorated->checkBounds(bounds, border.subtractedFrom(previousBounds), limits, isStretchingTop,
                               isStretchingLeft, isStretchingBottom, isStretchingRight);
        border.addTo(bounds);
        // Adding the border back moves the rectangle, so the requested position is restored.
        bounds = bounds.withPosition(requestedBounds.getPosition());

        // For a one-sided drag, the opposite edge is pinned. For example, dragging the left edge
        // from x=100 (right edge 900) to x=50 when the editor caps the width: the width shrinks
        // and the rectangle moves so its right edge stays at 900, and the dragged edge absorbs the
        // cap.
        if (isStretchingTop && !isStretchingBottom)
            bounds = bounds.withBottomY(previousBounds.getBottom());
        if (!isStretchingTop && isStretchingBottom)
            bounds = bounds.withY(previousBounds.getY());
        if (isStretchingLeft && !isStretchingRight)
            bounds = bounds.withRightX(previousBounds.getRight());
        if (!isStretchingLeft && isStretchingRight)
            bounds = bounds.withX(previousBounds.getX());
    }

    // Borrowed, not owned; null before the first updateContent and after a reset.
    MainContentComponent* contentComponent = nullptr;
};

//==============================================================================
TarvixStandaloneWindow::TarvixStandaloneWindow(const juce::String& title, juce::Colour backgroundColour,
                                               juce::PropertySet* settings)
    : DocumentWindow(title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton),
      decoratorConstrainer(std::make_unique<DecoratorConstrainer>())
{
    // Installed before any content exists; until updateContent runs, it behaves like the default
    // constrainer.
    setConstrainer(decoratorConstrainer.get());
    setTitleBarButtonsRequired(DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    Component::addAndMakeVisible(optionsButton);
    optionsButton.addListener(this);
    // The menu opens on press rather than on release.
    optionsButton.setTriggeredOnMouseDown(true);

    // The holder creates the processor, restores the device setup and the saved state from the
    // settings and starts playing. MIDI inputs are opened only when the user picks them.
    pluginHolder = std::make_unique<juce::StandalonePluginHolder>(
        settings, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
        false);

    appendStartupLog("StandaloneFilterWindow: ctor begin");

    appendStartupLog("StandaloneFilterWindow: updateContent (desktop)");
    updateContent();
    appendStartupLog("StandaloneFilterWindow: updateContent done");

    appendStartupLog("StandaloneFilterWindow: setBoundsConstrained");
    // Uses the window's current size, which the content set in updateContent.
    setBoundsConstrained(initialBounds());
    appendStartupLog("StandaloneFilterWindow: setBoundsConstrained done");

    appendStartupLog("StandaloneFilterWindow: setResizable probe");
    // The second argument, false, means no resize corner is added.
    if (auto* processor = getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable(editor->isResizable(), false);
    appendStartupLog("StandaloneFilterWindow: ctor end");
}

TarvixStandaloneWindow::~TarvixStandaloneWindow()
{
    // Saved before teardown so initialBounds can put the window back at the next start.
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue("windowX", getX());
        props->setValue("windowY", getY());
    }

    // The editor goes before the processor, and the audio stops before either.
    pluginHolder->stopPlaying();
    // Stopping the audio first means no callback runs while the editor and then the processor are
    // destroyed.
    clearContentComponent();
    pluginHolder = nullptr;
}

juce::AudioProcessor* TarvixStandaloneWindow::getAudioProcessor() const noexcept
{
    return pluginHolder != nullptr ? pluginHolder->processor.get() : nullptr;
}

juce::Rectangle<int> TarvixStandaloneWindow::placeWindow(int storedX, int storedY, int width, int height,
                                                         const juce::Array<DisplayArea>& displays)
{
    // Without display information, the stored corner is only kept non-negative; an unstored
    // position (-100) becomes 0.
    if (displays.isEmpty())
        return {juce::jmax(0, storedX), juce::jmax(0, storedY), width, height};

    // Both coordinates must be stored; if either is missing, the window is centred.
    if (storedX != positionNotStored && storedY != positionNotStored)
    {
        const juce::Rectangle<int> wanted{storedX, storedY, width, height};

        // The display showing most of the window; when it is on none of them (a monitor that was
        // unplugged), the one nearest to it.
        const DisplayArea* chosen = nullptr;
        // Starting at 0 means a display with no overlap is never chosen in this loop.
        int bestArea = 0;
        for (const auto& d : displays)
        {
            const auto overlap = d.totalArea.getIntersection(wanted);
            const int area = overlap.getWidth() * overlap.getHeight();
            if (area > bestArea)
            {
                bestArea = area;
                chosen = &d;
            }
        }
        if (chosen == nullptr)
        {
            // Distance from the window's centre to the nearest point of each display's total area.
            auto bestDistance = std::numeric_limits<double>::max();
            for (const auto& d : displays)
            {
                const auto nearest = d.totalArea.getConstrainedPoint(wanted.getCentre());
                const auto distance = nearest.getDistanceFrom(wanted.getCentre());
                if (distance < bestDistance)
                {
                    bestDistance = distance;
                    chosen = &d;
                }
            }
        }

        // Clamped into the user area. For example, a user area spanning x 0 to 1920, a width of
        // 800 and a stored x of 1500 give jlimit(0, 1120, 1500) = 1120. A window wider than the
        // area gets an upper bound equal to the lower one, so it sits at the left edge.
        const auto limits = chosen->userArea;
        return {juce::jlimit(limits.getX(), juce::jmax(limits.getX(), limits.getRight() - width), storedX),
                juce::jlimit(limits.getY(), juce::jmax(limits.getY(), limits.getBottom() - height), storedY),
                width, height};
    }

    // The first entry counts as the primary display. For example, a 1920x1080 area at 0,0 with an
    // 800x600 window gives a corner of (560, 240).
    const auto area = displays.getReference(0).userArea;
    return {area.getCentreX() - width / 2, area.getCentreY() - height / 2, width, height};
}

juce::Rectangle<int> TarvixStandaloneWindow::initialBounds() const
{
    int x = positionNotStored, y = positionNotStored;
    // Without settings, or without saved keys, the position counts as not stored.
    if (auto* props = pluginHolder->settings.get())
    {
        x = props->getIntValue("windowX", positionNotStored);
        y = props->getIntValue("windowY", positionNotStored);
    }

    juce::Array<DisplayArea> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* primary = displays.getPrimaryDisplay())
        areas.add({primary->totalArea, primary->userArea});
    // Displays not flagged as main are appended after the primary display.
    for (const auto& d : displays.displays)
        if (!d.isMain)
            areas.add({d.totalArea, d.userArea});

    return placeWindow(x, y, getWidth(), getHeight(), areas);
}

void TarvixStandaloneWindow::updateContent()
{
    appendStartupLog("StandaloneFilterWindow: updateContent enter");
    auto* content = new MainContentComponent(*this);
    appendStartupLog("StandaloneFilterWindow: MainContentComponent created");
    // The constrainer gets the pointer before the window takes ownership; the window deletes the
    // content, and the constrainer only borrows it.
    decoratorConstrainer->contentComponent = content;

    appendStartupLog("StandaloneFilterWindow: setContentOwned");
    setContentOwned(content, true);
    appendStartupLog("StandaloneFilterWindow: setContentOwned done");
}

void TarvixStandaloneWindow::resetToDefaultState()
{
    // Audio stops first; the content and editor go before the processor is deleted. Removing
    // "filterState" makes the reset also forget the saved state. The new processor gets new
    // content before the audio restarts.
    pluginHolder->stopPlaying();
    clearContentComponent();
    decoratorConstrainer->contentComponent = nullptr;
    pluginHolder->deletePlugin();

    if (auto* props = pluginHolder->settings.get())
        props->removeValue("filterState");

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void TarvixStandaloneWindow::closeButtonPressed()
{
    // The processor's state is written to the settings before the app quits.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void TarvixStandaloneWindow::handleMenuResult(int result)
{
    // The caller filters out 0 (a dismissed menu); any other unknown id is ignored.
    switch (result)
    {
    case audioSettingsItem:
        pluginHolder->showAudioSettingsDialog();
        break;
    case saveStateItem:
        pluginHolder->askUserToSaveState();
        break;
    case loadStateItem:
        pluginHolder->askUserToLoadState();
        break;
    case resetStateItem:
        resetToDefaultState();
        break;
    default:
        break;
    }
}

void TarvixStandaloneWindow::resized()
{
    DocumentWindow::resized();
    // Sits in the title bar, 8 px from the left, 8 px shorter than the bar.
    optionsButton.setBounds(8, 6, 60, getTitleBarHeight() - 8);
}

void TarvixStandaloneWindow::buttonClicked(juce::Button*)
{
    juce::PopupMenu m;
    m.addItem(audioSettingsItem, TRANS("Audio/MIDI Settings..."));
    m.addSeparator();
    m.addItem(saveStateItem, TRANS("Save current state..."));
    m.addItem(loadStateItem, TRANS("Load a saved state..."));
    m.addSeparator();
    m.addItem(resetStateItem, TRANS("Reset to default state"));

    // The menu returns asynchronously and the window may be gone by then; a result of 0 means the
    // menu was dismissed.
    juce::Component::SafePointer<TarvixStandaloneWindow> safeThis(this);
    m.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&optionsButton),
                    [safeThis](int result)
                    {
                        if (safeThis != nullptr && result != 0)
                            safeThis->handleMenuResult(result);
                    });
}

} // namespace tarvix

#endif
