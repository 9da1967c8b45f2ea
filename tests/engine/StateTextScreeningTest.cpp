// What a state block's text may hold before it reaches the XML reader. The refused cases are the
// constructs on which the reader hangs, recurses without end or reads past its input; the
// accepted ones are what the writer (or a careful hand edit) produces.
#include "engine/StateTextScreening.h"
#include "engine/TarvixAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>

TEST(StateTextScreening, AcceptsWhatTheWriterWritesAndRefusesWhatBreaksTheReader)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {R"(<?xml version="1.0" encoding="UTF-8"?><PARAMS a="1"><PARAM id="x" value="0.5"/></PARAMS>)", true},
        {R"(  <PARAMS a="&lt;&gt;&amp;&quot;&apos;&#9;&#x1F600;&#10;"/>)", true},
        {R"(<?xml version="1.0"?><!-- edited by hand --><PARAMS/>)", true},
        {"<PARAMS/>\0<?pi?>junk after the end"s, true},
        // processing instruction followed by text inside an element: endless loop
        {R"(<?xml version="1.0"?><PARAMS><?pi?>text</PARAMS>)", false},
        {R"(<?xml version="1.0")", false},
        // self-referencing entity of a document type: endless recursion
        {R"(<!DOCTYPE P [<!ENTITY e "<a>&e;</a>">]><P>&e;</P>)", false},
        // hexadecimal reference cut short at the end of the text: read past the end
        {R"(<PARAMS a="1">&#x)", false},
        {R"(<PARAMS a="&#XG;"/>)", false},
        {R"(<PARAMS a="&#;"/>)", false},
        {R"(<PARAMS a="&#12345678;"/>)", false},
        {R"(<PARAMS a="&#0;"/>)", false},
        {R"(<PARAMS a="&#xD800;"/>)", false},
        {R"(<PARAMS a="&#x110000;"/>)", false},
        {R"(<PARAMS a="&nbsp;"/>)", false},
        {R"(<PARAMS a="fish & chips"/>)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvix::holdsOnlyWhatTheStateWriterWrites(c.text), c.accepted) << c.text;
}

TEST(StateTextScreening, EveryStateTheWriterProducesPasses)
{
    // The writer escapes markup and control characters in its own way; whatever it writes must
    // pass, or saved sessions would stop loading.
    TarvixAudioProcessor proc;
    proc.getKeyModel().setCustomKnobMode(true);
    proc.getKeyModel().setTargetMidi(65, true, false);
    juce::MemoryBlock block;
    proc.getStateInformation(block);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("note", juce::String::fromUTF8("a<b>&\"'\t\n\x01 \xC3\xA9 \xF0\x9F\x8E\xB5"));
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    const auto* text = static_cast<const char*>(block.getData()) + 8;
    EXPECT_TRUE(tarvix::holdsOnlyWhatTheStateWriterWrites({text, block.getSize() - 8}))
        << std::string(text, block.getSize() - 8);
}
