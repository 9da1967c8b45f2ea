/*
 * Tests how TarvixAudioProcessor saves and restores its state block: the byte layout, a full round
 * trip, restores into processors that hold other knob mappings, damaged or hostile blocks, read
 * rules and clamping, and saving from another thread. The helpers build blocks either through the
 * processor's own getStateInformation or by hand through blockWithXml, which lets a test choose
 * the XML text. Comparing whole states goes through settingsOf, which turns the saved block back
 * into one line of XML text. A restore is checked either field by field on the key model, view
 * settings and detection job, or as the whole settings text before and after.
 */
#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"
#include "support/ViewSettingsEdit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
juce::MemoryBlock stateOf(TarvixAudioProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation(block);
    return block;
}

// Builds a block in the writer's layout around any text: four magic bytes, a four-byte length, the
// text, then one zero byte.
juce::MemoryBlock blockWithXml(const juce::String& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // The same magic that BlockLayoutIsMagicLengthSingleLineXmlAndZero reads back as "VC2!".
    out.writeInt(0x21324356);
    // Placeholder, because the text's byte count is known only after it has been written.
    out.writeInt(0);
    out << xml;
    out.writeByte(0);
    // Flushing trims the block to the bytes actually written; without it getSize could include
    // spare capacity and the length below would be wrong.
    out.flush();
    auto* bytes = static_cast<char*>(block.getData());
    // Nine bytes that are not text: 4 magic, 4 length and the final zero. For example, 25 bytes of
    // text give a 34-byte block and a length of 25.
    const auto length = static_cast<juce::uint32>(block.getSize() - 9);
    std::memcpy(bytes + 4, &length, 4);
    return block;
}

void restore(TarvixAudioProcessor& proc, const juce::MemoryBlock& block)
{
    proc.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Every setting the state carries, as text, to compare whole states.
juce::String settingsOf(TarvixAudioProcessor& proc)
{
    const auto block = stateOf(proc);
    // An unreadable block yields an empty string, so two states that fail to read compare equal;
    // the tests below compare against a readable "before".
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    return xml != nullptr ? xml->toString(juce::XmlElement::TextFormat().singleLine()) : juce::String();
}
} // namespace

TEST(State, BlockLayoutIsMagicLengthSingleLineXmlAndZero)
{
    TarvixAudioProcessor proc;
    const auto block = stateOf(proc);
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    // The length field counts only the text, so 9 is subtracted as in blockWithXml.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const juce::String text(reinterpret_cast<const char*>(bytes + 8), block.getSize() - 9);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The writer emits single-line XML; a newline would mean another text format was used.
    EXPECT_FALSE(text.containsChar('\n'));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMS");
    // Pins the attribute count and the first and last attribute names, so any attribute that is
    // added, dropped or reordered shows up here.
    EXPECT_EQ(xml->getNumAttributes(), 40);
    EXPECT_EQ(xml->getAttributeName(0), "targetMidi");
    EXPECT_EQ(xml->getAttributeName(39), "detectCustomSeconds");
    // The shift parameter is saved as a child element found by its id, not as an attribute.
    EXPECT_NE(xml->getChildByAttribute("id", "freqShift"), nullptr);
}

TEST(State, RoundTripRestoresEverySetting)
{
    TarvixAudioProcessor source;
    source.getKeyModel().setSystemKeyMidi(50);
    source.getKeyModel().setDetectedCents(-17.0f);
    source.getKeyModel().setTargetMidi(55, true, false);
    source.getKeyModel().setCustomKnobMode(true);
    source.getKeyModel().setCustomMinHz(-123.25f);
    source.getKeyModel().setCustomMaxHz(77.125f);
    source.getKeyModel().setCustomNegCurveAmount(-0.3f);
    source.getKeyModel().setCustomPosCurveAmount(0.7f);
    source.getKeyModel().setCustomKeyFrozen(true);
    source.getKeyModel().setOriginalFineNegHz(321.5f);
    source.getKeyModel().setOriginalFinePosHz(12.75f);
    source.getKeyModel().setMidiNoteRangeMode(1);
    tarvix::test::editViewSettings(source.getViewSettings(),
                                   [&](auto& s)
                                   {
                                       s.tooltipsEnabled = true;
                                       s.showDetectCents = false;
                                       s.showConfidenceKeys = false;
                                       s.showMainFreqSplitter = true;
                                       s.showCustomCurveWindows = true;
                                       s.lastSettingsOpenW = 640;
                                       s.lastSettingsOpenH = 480;
                                       s.lastSettingsCardH = 90;
                                       s.lastSettingsFontScaleX1000 = 1500;
                                   });
    source.getKeyModel().setPitchRatioMode(true);
    tarvix::DetectionSettings detection;
    detection.keyFromBass = false;
    detection.material = tarvix::DetectMaterial::MixLoop;
    detection.band = tarvix::DetectBand::Full;
    detection.lengthKind = tarvix::DetectLengthKind::Custom;
    detection.bars = 8;
    detection.beats = 3;
    detection.customHours = 1;
    detection.customMinutes = 2;
    detection.customSeconds = 3;
    source.getDetectionJob().applySettings(detection);
    auto keyState = source.getKeyModel().state();
    // Changed after the setters, through restore, so that this value is not derived from a note.
    keyState.key.detectedHz = 146.83f; // between notes, as a detection leaves it
    source.getKeyModel().restore(keyState);

    TarvixAudioProcessor restored;
    restore(restored, stateOf(source));
    // Compares every saved attribute at once; the checks that follow cover values that are derived
    // on restore rather than read.
    EXPECT_EQ(settingsOf(restored), settingsOf(source));
    EXPECT_FLOAT_EQ(restored.getKeyModel().getKnobHz(), source.getKeyModel().getKnobHz());
    EXPECT_EQ(restored.getKeyModel().state().key.customCentreMidi,
              source.getKeyModel().state().key.customCentreMidi);
    EXPECT_FLOAT_EQ(restored.getKeyModel().state().knobMap.customMinHz, -123.25f);
    // setPitchRatioMode(true) at the source must switch the restored processor's engine straight
    // away.
    EXPECT_TRUE(restored.isPitchEngineActive()) << "a restored mode takes over at once";
    // The latency the processor reports must follow the restored engine, here the spectral
    // shifter's.
    EXPECT_EQ(restored.getLatencySamples(), restored.getSpectralPitchShifter().getLatencySamples());
}

TEST(State, RestoredMappingFollowsTheCustomRange)
{
    TarvixAudioProcessor source;
    source.getKeyModel().setCustomKnobMode(true);
    source.getKeyModel().setCustomMaxHz(40.0f);
    source.getKeyModel().setShiftHz(20.0f);

    TarvixAudioProcessor restored;
    restore(restored, stateOf(source));
    // 0.75 holds only if the restored parameter range was rebuilt from the restored custom maximum
    // of 40 Hz, not from the range the fresh processor started with.
    EXPECT_NEAR(restored.getShiftParameter()->getNormalisableRange().convertTo0to1(20.0f), 0.75f, 1e-6f);
    EXPECT_NEAR(restored.getKeyModel().getKnobHz(), 20.0f, 0.001f);
}

TEST(State, EveryRestoreGivesTheSavedShiftWhateverMappingTheProcessorHeld)
{
    // The shift parameter converts through the knob mapping in force when it is set, so a
    // restore that sets it before the restored mapping would cut a shift to the old range.
    struct KnobMode
    {
        const char* name;
        bool custom, frozen;
        float minHz, maxHz, negCurve, posCurve, shiftHz;
    };
    // Each mode sets a shift that lies far outside at least one other mode's range, so a shift
    // converted through the wrong mapping would be cut.
    const KnobMode modes[] = {
        {"Original", false, false, -20.0f, 20.0f, 0.0f, 0.0f, 1000.0f},
        {"custom linear", true, false, -20.0f, 20.0f, 0.0f, 0.0f, 12.5f},
        {"custom curved", true, false, -300.0f, 4000.0f, -0.6f, 0.8f, 2500.0f},
        {"frozen", true, true, -4500.0f, 60.0f, 0.3f, -0.2f, -3100.0f},
    };
    const auto enter = [](TarvixAudioProcessor& p, const KnobMode& m)
    {
        auto& model = p.getKeyModel();
        model.setCustomKnobMode(m.custom);
        model.setCustomMinHz(m.minHz);
        model.setCustomMaxHz(m.maxHz);
        model.setCustomNegCurveAmount(m.negCurve);
        model.setCustomPosCurveAmount(m.posCurve);
        model.setCustomKeyFrozen(m.frozen);
        model.setShiftHz(m.shiftHz);
        // Checks that the mode holds its own shift before it is saved or used as the mapping in
        // force.
        ASSERT_NEAR(model.getKnobHz(), m.shiftHz, 0.01f) << m.name;
    };

    // All 16 pairs of saved mode and held mode are tried, including each mode restored into
    // itself.
    for (const auto& saved : modes)
    {
        TarvixAudioProcessor source;
        enter(source, saved);
        const auto block = stateOf(source);
        for (const auto& held : modes)
        {
            TarvixAudioProcessor restored;
            enter(restored, held);
            restore(restored, block);
            EXPECT_NEAR(restored.getKeyModel().getKnobHz(), saved.shiftHz, 0.01f)
                << saved.name << " state restored into a processor in " << held.name << " mode";
            const auto normalised = [](TarvixAudioProcessor& p)
            { return static_cast<juce::AudioProcessorParameter*>(p.getShiftParameter())->getValue(); };
            EXPECT_NEAR(normalised(restored), normalised(source), 1e-5f)
                << "the host sees the knob where it was saved (" << saved.name << " into " << held.name << ")";
        }
    }
}

TEST(State, DamagedBlocksChangeNothing)
{
    TarvixAudioProcessor proc;
    proc.getKeyModel().setTargetMidi(66, true, false);
    // Set to 66 here while `other` uses 40, so a damaged block that was wrongly accepted would
    // move targetMidi and show up.
    const auto before = settingsOf(proc);

    TarvixAudioProcessor other;
    other.getKeyModel().setTargetMidi(40, true, false);
    const auto good = stateOf(other);

    std::vector<juce::MemoryBlock> bad;
    // Only the magic and the length, with no text at all.
    bad.emplace_back(good.getData(), 8); // header only
    {
        auto foreign = good;
        static_cast<char*>(foreign.getData())[0] = 'X';
        bad.push_back(foreign);
    }
    {
        auto topBit = good;
        // Byte 7 is the last byte of the length field, so read little-endian the length gets its
        // highest bit set.
        static_cast<juce::uint8*>(topBit.getData())[7] |= 0x80;
        bad.push_back(topBit);
    }
    {
        auto zeroLength = good;
        // A zero length claims no text even though the text follows.
        std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
        bad.push_back(zeroLength);
    }
    bad.push_back(blockWithXml("<PARAMS targetMidi=\"12\" <<< not xml"));
    // An empty block of size zero.
    bad.emplace_back();

    for (const auto& block : bad)
    {
        restore(proc, block);
        EXPECT_EQ(settingsOf(proc), before);
    }
    // A null pointer with a nonzero size must be refused before anything is read.
    proc.setStateInformation(nullptr, 100);
    EXPECT_EQ(settingsOf(proc), before);
}

TEST(State, MarkupTheWriterNeverProducesIsRejected)
{
    // Both inputs send JUCE's XML reader into an endless loop or an endless recursion, so they
    // must be refused before parsing; a hang here is the fault.
    const char* documents[] = {
        // a processing instruction followed by text inside an element
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS targetMidi=\"12\"><?pi?>text</PARAMS>",
        // an entity that expands to markup containing itself
        "<!DOCTYPE PARAMS [<!ENTITY e \"<a>&e;</a>\">]><PARAMS targetMidi=\"12\">&e;</PARAMS>",
    };
    TarvixAudioProcessor proc;
    proc.getKeyModel().setTargetMidi(66, true, false);
    const auto before = settingsOf(proc);
    for (const auto* document : documents)
    {
        restore(proc, blockWithXml(document));
        EXPECT_EQ(settingsOf(proc), before) << document;
    }

    // Comments are harmless and may come from a hand-edited block.
    restore(proc, blockWithXml("<?xml version=\"1.0\"?><!-- edited --><PARAMS targetMidi=\"64\"/>"));
    // The comment is allowed through and the attribute after it is read.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 64);
}

TEST(State, LengthLongerThanTheDataIsCutToTheData)
{
    TarvixAudioProcessor proc;
    auto block = blockWithXml("<PARAMS targetMidi=\"64\"/>");
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    const juce::uint32 longLength = 100000;
    // Declares 100000 bytes where only about 25 follow; the restore reads just the text that is
    // present, up to the zero.
    std::memcpy(bytes + 4, &longLength, 4);
    restore(proc, block);
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 64);
}

TEST(State, ReadRulesAndFallbacks)
{
    TarvixAudioProcessor proc;
    // Set to 4 first, so a rejected detectBars can be seen keeping the 4.
    proc.getDetectionJob().setDetectLengthBars(4);
    // Each attribute tests one rule: a fallback, a legacy name, a value that is not a choice, or a
    // value that is out of range.
    restore(proc, blockWithXml("<PARAMS targetMidi=\"64\" originalSplitUiVisible=\"1\" detectBars=\"3\" "
                               "lastSettingsFontScaleX1000=\"500\" freezeSemitoneHz=\"0\" detectBeats=\"9\" "
                               "targetCents=\"250\" lastSettingsOpenW=\"-5\" midiNoteRangeMode=\"7\"/>"));
    EXPECT_EQ(proc.getKeyModel().state().key.customCentreMidi, 64)
        << "missing centre falls back to the target";
    EXPECT_TRUE(proc.getViewSettings().load().showMainFreqSplitter) << "older splitter attribute is read";
    // Bars take only listed values; 3 is refused and the earlier 4 stays, while 16 below is
    // accepted.
    EXPECT_EQ(proc.getDetectionJob().settings().bars, 4) << "3 bars is not a choice";
    EXPECT_EQ(proc.getViewSettings().load().lastSettingsFontScaleX1000, 1000);
    // A zero semitone width ends at 0.01 rather than zero.
    EXPECT_FLOAT_EQ(proc.getKeyModel().state().key.freezeSemitoneHz, 0.01f);
    EXPECT_EQ(proc.getDetectionJob().settings().beats, 4);
    EXPECT_FLOAT_EQ(proc.getKeyModel().state().key.targetCents, 100.0f);
    EXPECT_EQ(proc.getViewSettings().load().lastSettingsOpenW, 0);
    EXPECT_EQ(proc.getKeyModel().state().key.midiNoteRangeMode, 1);

    // Carries both splitter attributes, to show which one wins when both are present.
    restore(proc, blockWithXml("<PARAMS detectBars=\"16\" lastSettingsFontScaleX1000=\"9000\" "
                               "showMainFreqSplitter=\"0\" originalSplitUiVisible=\"1\"/>"));
    EXPECT_EQ(proc.getDetectionJob().settings().bars, 16);
    EXPECT_EQ(proc.getViewSettings().load().lastSettingsFontScaleX1000, 4000);
    EXPECT_FALSE(proc.getViewSettings().load().showMainFreqSplitter) << "the newer attribute wins";
    // A restore overlays only the attributes present; targetMidi is absent here, so it keeps 64
    // from the first block instead of going back to a default.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 64) << "a missing attribute keeps its value";
}

TEST(State, DamagedNumbersNeverLeaveTheModelsRanges)
{
    TarvixAudioProcessor proc;
    // Out-of-range integers, a minimum above zero, a maximum below zero, and non-finite text.
    restore(proc, blockWithXml("<PARAMS targetMidi=\"9999\" detectedMidi=\"-400\" customMinHz=\"300\" "
                               "customMaxHz=\"-7\" detectedHz=\"nan\" customBaseShiftHz=\"inf\"/>"));
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 108);
    EXPECT_EQ(proc.getKeyModel().state().key.detectedMidi, -12);
    // The custom minimum stays negative and the maximum positive, whatever the block says.
    EXPECT_FLOAT_EQ(proc.getKeyModel().state().knobMap.customMinHz, -1.0f);
    EXPECT_FLOAT_EQ(proc.getKeyModel().state().knobMap.customMaxHz, 1.0f);
    EXPECT_TRUE(std::isfinite(proc.getKeyModel().state().key.detectedHz));
    EXPECT_TRUE(std::isfinite(proc.getKeyModel().state().key.customBaseShiftHz));
    // The pitch ratio derived from the restored values must be finite as well.
    EXPECT_TRUE(std::isfinite(proc.getKeyModel().getPitchRatio()));
}

TEST(State, RestoreTakesTheKeyStateAsItIsAndStartsNothing)
{
    TarvixAudioProcessor source;
    source.getKeyModel().setSystemKeyMidi(57);
    source.getKeyModel().setTargetMidi(70, true, false);
    source.getKeyModel().setCustomKnobMode(true);
    source.getKeyModel().setCustomKeyFrozen(true);
    TarvixAudioProcessor proc;
    restore(proc, stateOf(source));
    // The key state is taken as saved, with no recomputation from the system key or the target.
    EXPECT_EQ(proc.getKeyModel().state(), source.getKeyModel().state());
    // readState is the copy other threads read, and it must match without any further call.
    EXPECT_EQ(proc.getKeyModel().readState(), source.getKeyModel().state()) << "published for other threads";
    // Restoring detection settings must not start a detection.
    EXPECT_FALSE(proc.getDetectionJob().status().running);
}

TEST(State, BrokenUtf8IsRejectedAsCorrupt)
{
    // A multi-byte sequence cut short inside the text: never valid output of the writer.
    const std::string xml = "<PARAMS targetMidi=\"64\" note=\"\xE2\x82\"/>";
    std::string block = "VC2!";
    const auto length = static_cast<juce::uint32>(xml.size());
    // Appends the length in the machine's own byte order, next to the magic text.
    block.append(reinterpret_cast<const char*>(&length), 4);
    block += xml;
    block += '\0';

    TarvixAudioProcessor proc;
    proc.setStateInformation(block.data(), static_cast<int>(block.size()));
    // The whole block is refused, so targetMidi keeps the fresh processor's 60 rather than the 64
    // in the text.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 60);
}

// A host may save on a thread of its own while the user changes things: every saved block
// holds each change whole, never half of one and half of the next.
TEST(State, SavingOnAnotherThreadSeesEachChangeWhole)
{
    TarvixAudioProcessor proc;
    auto& controller = proc.getController();
    // Left at its defaults, which the checks below expect as 0, 0, 0 and 1000.
    tarvix::ViewState small;
    tarvix::ViewState large;
    large.lastSettingsOpenW = 900;
    large.lastSettingsOpenH = 700;
    large.lastSettingsCardH = 300;
    large.lastSettingsFontScaleX1000 = 1200;
    controller.setSystemKey(62);

    constexpr int savesWanted = 50;
    std::atomic<int> savedCount{0};
    // Written only by the host thread; it is read after join, which orders those writes before the
    // reads.
    std::vector<juce::MemoryBlock> saved;
    std::thread host(
        [&]
        {
            for (int i = 0; i < savesWanted; ++i)
            {
                saved.push_back(stateOf(proc));
                // The main loop polls this count, so changes keep going until the last save is
                // done.
                savedCount.store(i + 1);
            }
        });
    // Changes go on for as long as the host saves.
    for (int i = 0; savedCount.load() < savesWanted; ++i)
    {
        controller.setSystemKey(i % 2 == 0 ? 57 : 62);
        controller.setViewState(i % 2 == 0 ? large : small);
    }
    host.join();

    for (const auto& block : saved)
    {
        const auto xml =
            juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
        ASSERT_NE(xml, nullptr);
        const int note = xml->getIntAttribute("detectedMidi");
        // setSystemKey sets the note and its frequency together; a save caught between the two
        // writes would pair one key's note with the other key's Hz.
        EXPECT_NEAR(xml->getDoubleAttribute("detectedHz"), tarvix::noteToHz(note), 1e-3) << "note " << note;
        // The width alone decides which ViewState was saved; the other three fields must then come
        // from the same one.
        const bool isLarge = xml->getIntAttribute("lastSettingsOpenW") == 900;
        EXPECT_EQ(xml->getIntAttribute("lastSettingsOpenH"), isLarge ? 700 : 0);
        EXPECT_EQ(xml->getIntAttribute("lastSettingsCardH"), isLarge ? 300 : 0);
        EXPECT_EQ(xml->getIntAttribute("lastSettingsFontScaleX1000"), isLarge ? 1200 : 1000);
    }
}
