#include "engine/TarvixAudioProcessor.h"
#include "ui/editor/TarvixAudioProcessorEditor.h"

// The plug-in wrappers (and the standalone app) create the processor through this entry point,
// which also gives the processor its editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TarvixAudioProcessor::setEditorFactory([](TarvixAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                           { return new TarvixAudioProcessorEditor(processor); });
    return new TarvixAudioProcessor();
}
