#include "ui/editor/SettingsCard.h"

#include "ui/editor/SettingsDismissCatcher.h"
#include "ui/editor/SettingsHostClickCatcher.h"
#include "ui/editor/SettingsOutsideClickWatcher.h"
#include "ui/editor/SettingsPlacement.h"

namespace
{
using tarvix::SettingsPlacement;

// Where windows are placed when no display is known: headless, or an editor not yet on screen.
const juce::Rectangle<int> fallbackDisplayArea(0, 0, 1440, 900);

bool anyDisplayKnown()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

int windowStyleFlags()
{
#if JUCE_LINUX || JUCE_BSD
    // On X11 a temporary window bypasses the window manager, which then never gives it the
    // keyboard, so Escape would not reach it: there the card is an undecorated ordinary window.
    return 0;
#else
    return juce::ComponentPeer::windowIsTemporary;
#endif
}

void call(const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

SettingsCard::SettingsCard(juce::AudioProcessorEditor& e, tarvix::MusicalStateController& c, juce::LookAndFeel& laf,
                           Limits l)
    : editor(e), controller(c), lookAndFeel(laf), limits(l)
{
}

SettingsCard::~SettingsCard()
{
    release();
}

juce::Point<int> SettingsCard::referenceSize() const noexcept
{
    juce::Point<int> size(editor.getWidth(), editor.getHeight());
    if (overlay != nullptr && sizeBefore.valid)
    {
        if (sizeBefore.width >= 1)
            size.x = sizeBefore.width;
        if (sizeBefore.height >= 1)
            size.y = sizeBefore.height;
    }
    return size;
}

juce::Rectangle<int> SettingsCard::displayArea() const
{
    const auto* top = editor.getTopLevelComponent();
    if (top == nullptr || top->getPeer() == nullptr || !anyDisplayKnown())
        return fallbackDisplayArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(editor.getScreenBounds()))
        return display->userArea;
    return fallbackDisplayArea;
}

juce::Rectangle<int> SettingsCard::areaAroundEditor() const
{
    return SettingsHostClickCatcher::areaAround(editor);
}

//==============================================================================
void SettingsCard::toggle()
{
    call(onOpening);
    if (overlay != nullptr)
    {
        close();
        return;
    }

    overlay = std::make_unique<SettingsOverlay>(std::make_unique<SettingsPanel>(readValues()));
    auto& card = *overlay;
    wirePanel(card.getPanel());
    card.getPanel().onRelayout = [this]
    {
        if (inOwnWindow)
            placeWindow();
        else
            placeInEditor();
    };
    card.getPanel().onClose = [this] { close(); };
    card.onClose = [this] { close(); };

    if (SettingsPlacement::opensInEditor(editor.getWidth(), controller.viewState().lastSettingsOpenW))
    {
        inOwnWindow = false;
        editor.addAndMakeVisible(card);
        fitEditor();
        card.toFront(true);
        return;
    }

    inOwnWindow = true;
    // Not a child of the editor, so it does not inherit the editor's look.
    card.setLookAndFeel(&lookAndFeel);
    card.inOwnWindow = true;
    card.setOpaque(false);
    auto& help = card.getHoverHelp();
    help.isEnabled = [this] { return controller.viewState().tooltipsEnabled; };
    help.getTipScale = [this] { return tipScale(); };
    help.millisecondCounter = [this] { return static_cast<juce::uint32>(nowMs()); };
    // The window gets its place and size before it exists, and is shown only then. Mapped first
    // at the 1 x 1 a new window starts with and moved afterwards, it races the window manager,
    // which can answer the move with the size it saw at the map and leave the card as a 1 x 1
    // speck in the screen's corner. Always-on-top is set before the window is made, too: changing
    // it afterwards makes X11 windows anew.
    placeWindow();
    card.setAlwaysOnTop(true);
    if (anyDisplayKnown())
        card.addToDesktop(windowStyleFlags());
    card.setVisible(true);
    card.enterModalState(false);
    card.toFront(true);
    createClickCatchers();
    call(onOpenedInOwnWindow);
}

void SettingsCard::close()
{
    tearDown(true);
    if (sizeBefore.valid)
    {
        const auto remembered = sizeBefore;
        sizeBefore = {};
        editor.setResizeLimits(limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
        editor.setSize(juce::jlimit(limits.minWidth, limits.maxWidth, remembered.width),
                       juce::jlimit(limits.minHeight, limits.maxHeight, remembered.height));
    }
    call(onClosed);
}

void SettingsCard::release()
{
    // The editor can close while the card is open (the host closes its window): the card's window,
    // the catcher window, the global listener and the modal state must go before the editor does.
    // The editor is going away, so its size and the card's geometry stay as they are.
    tearDown(false);
    sizeBefore = {};
}

void SettingsCard::tearDown(bool keepGeometry)
{
    if (overlay != nullptr)
    {
        auto& card = *overlay;
        if (keepGeometry && !inOwnWindow)
        {
            auto& panel = card.getPanel();
            const float scale = panel.isLargeLayout() ? panel.getFontScale() : 1.0f;
            auto v = controller.viewState();
            v.lastSettingsOpenW = std::max(0, editor.getWidth());
            v.lastSettingsOpenH = std::max(0, editor.getHeight());
            v.lastSettingsCardH = std::max(0, panel.getHeight());
            v.lastSettingsFontScaleX1000 = juce::jlimit(1000, 4000, juce::roundToInt(scale * 1000.0f));
            controller.setViewState(v);
        }
        if (juce::Component::getCurrentlyModalComponent() == &card || card.isCurrentlyModal(false))
            card.exitModalState(0);
        card.setLookAndFeel(nullptr);
        if (card.isOnDesktop())
            card.removeFromDesktop();
    }

    // The catchers and the watcher go first: they call back into the card while they exist.
    if (hostCatcher != nullptr && hostCatcher->isOnDesktop())
        hostCatcher->removeFromDesktop();
    hostCatcher.reset();
    outsideWatcher.reset();
    dismissCatcher.reset();

    fontScale = 0.0f;
    openWidth = openHeight = 0;
    inOwnWindow = false;
    overlay.reset();
}

//==============================================================================
void SettingsCard::fitEditor()
{
    if (overlay == nullptr)
        return;
    if (!sizeBefore.valid)
    {
        sizeBefore = {editor.getWidth(), editor.getHeight(), true};
        editor.resized();
    }

    SettingsPlacement::EditorFrame frame;
    frame.width = editor.getWidth();
    frame.height = editor.getHeight();
    frame.widthBefore = sizeBefore.width;
    frame.heightBefore = sizeBefore.height;
    frame.titleBottom = titleBottom();
    frame.displayHeight = displayArea().getHeight();
    frame.minWidth = limits.minWidth;
    frame.minHeight = limits.minHeight;
    frame.defaultHeight = limits.defaultHeight;
    const auto view = controller.viewState();
    SettingsPlacement::Remembered remembered;
    remembered.width = view.lastSettingsOpenW;
    remembered.height = view.lastSettingsOpenH;
    remembered.fontScaleX1000 = view.lastSettingsFontScaleX1000;

    auto fit = SettingsPlacement::cardInEditor(frame, remembered);
    fontScale = fit.fontScale;
    auto& card = *overlay;
    card.setBounds(editor.getLocalBounds());
    card.cardTop = fit.cardTop;
    card.cardMargin = SettingsPlacement::editorCardMargin;
    card.cardWidth = fit.cardWidth;
    card.cardHeight = fit.cardHeight;
    card.cardFontScale = fontScale;
    card.resized();

    const auto content = SettingsPlacement::contentFor(fit, SettingsOverlay::compactWidth);
    SettingsPlacement::growEditor(fit, frame, remembered, content,
                                  card.getPanel().getContentHeight(content.width, content.scale, content.large));
    const int newWidth = fit.editorWidth;
    const int newHeight = fit.editorHeight;
    editor.setResizeLimits(limits.minWidth, limits.minHeight, std::max(newWidth, limits.maxWidth),
                           std::max(newHeight, limits.maxHeight));
    // Remembered before the resize: the layout it runs must not take it for a user's resize.
    openWidth = newWidth;
    openHeight = newHeight;
    if (newWidth != editor.getWidth() || newHeight != editor.getHeight())
        editor.setSize(newWidth, newHeight);
    openWidth = editor.getWidth();
    openHeight = editor.getHeight();

    placeInEditor();
    // A host may apply the new size later and lay the editor out again.
    juce::MessageManager::callAsync([safe = juce::WeakReference<SettingsCard>(this)]
                                    {
                                        if (safe != nullptr && safe->overlay != nullptr && !safe->inOwnWindow)
                                            safe->placeInEditor();
                                    });
}

void SettingsCard::placeInEditor()
{
    if (overlay == nullptr || inOwnWindow)
        return;
    fontScale = SettingsPlacement::fontScaleAfterResize(fontScale, editor.getWidth(), editor.getHeight(), openWidth,
                                                        openHeight);

    auto& card = *overlay;
    card.cardTop = std::max(0, titleBottom() + 6);
    card.cardWidth = editor.getWidth();
    card.cardHeight = editor.getHeight();
    card.cardMargin = SettingsPlacement::editorCardMargin;
    card.cardFontScale = fontScale;
    if (card.getBounds() != editor.getLocalBounds())
        card.setBounds(editor.getLocalBounds());
    else
        card.resized();
}

void SettingsCard::placeWindow()
{
    if (overlay == nullptr || !inOwnWindow)
        return;
    auto& card = *overlay;
    const int height = card.getPanel().getContentHeight(SettingsOverlay::compactWidth, 1.0f, false);
    card.cardTop = 0;
    card.cardWidth = SettingsOverlay::compactWidth;
    card.cardHeight = std::max(1, height);
    card.cardFontScale = 0.0f;

    const auto bounds = SettingsPlacement::windowBounds(editor.getScreenBounds(), displayArea(),
                                                        SettingsOverlay::compactWidth, height);
    if (card.getBounds() != bounds)
        card.setBounds(bounds);
    else
        card.resized();

    layoutHostCatcher();
    bringToFront();
}

void SettingsCard::bringToFront()
{
    // Focus only when it is not already inside the card (taking it back from a time digit being
    // typed into would cut the entry short), and only while one of our windows is the active one:
    // this runs on every relayout, and grabbing the keyboard then would steal it from whatever
    // application the user switched to.
    if (overlay != nullptr)
        overlay->toFront(!overlay->hasKeyboardFocus(true) && juce::Process::isForegroundProcess());
}

void SettingsCard::keepAboveSiblings()
{
    // Its own window is always on top already; raising it would, on X11, ask the window manager
    // to activate it (and wait for the X server) on every tick of the timer.
    if (overlay != nullptr && !inOwnWindow)
        overlay->toFront(false);
}

void SettingsCard::tickHoverHelp()
{
    if (overlay != nullptr && inOwnWindow)
        overlay->getHoverHelp().tick();
}

//==============================================================================
void SettingsCard::createClickCatchers()
{
    dismissCatcher = std::make_unique<SettingsDismissCatcher>(*this);
    editor.addAndMakeVisible(*dismissCatcher);
    dismissCatcher->setBounds(editor.getLocalBounds());
    // Without the keyboard: the card's window keeps it, so Escape reaches the card.
    dismissCatcher->toFront(false);

    hostCatcher = std::make_unique<SettingsHostClickCatcher>(*this);
    if (SettingsHostClickCatcher::canShowAsWindow() && anyDisplayKnown())
    {
        hostCatcher->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        hostCatcher->setAlwaysOnTop(true);
        hostCatcher->setVisible(true);
        hostCatcher->toFront(false);
    }
    layoutHostCatcher();

    outsideWatcher = std::make_unique<SettingsOutsideClickWatcher>(*this);
    bringToFront();
}

void SettingsCard::layoutHostCatcher()
{
    if (hostCatcher == nullptr)
        return;
    hostCatcher->setBounds(areaAroundEditor());
    bringToFront();
}

void SettingsCard::layout()
{
    if (dismissCatcher != nullptr)
    {
        dismissCatcher->setBounds(editor.getLocalBounds());
        dismissCatcher->toFront(false);
    }
    if (hostCatcher != nullptr)
        layoutHostCatcher();
    if (overlay == nullptr)
        return;
    if (inOwnWindow)
        placeWindow();
    else
    {
        placeInEditor();
        bringToFront();
    }
}
