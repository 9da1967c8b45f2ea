#pragma once

#include "detect/DetectionSettings.h"
#include "model/KeyState.h"
#include "model/KnobMapSettings.h"
#include "model/ViewState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace tarvix
{

class DetectionJob;
class KeyShiftModel;
class ViewSettings;

// The saved settings' values, taken from their owners together.
struct SavedValues
{
    KeyState key;
    KnobMapSettings knobMap;
    ViewState view;
    DetectionSettings detection;
};

// One saved setting: its attribute in the state, where it lives, its default, the range it always
// stays in and how a stored value is read back.
struct SavedSetting
{
    enum class Type
    {
        Bool,
        Int,
        Float
    };

    enum class ReadRule
    {
        AsStored,     // taken as stored (a number only when finite)
        Clamp,        // clamped to lo..hi
        AtLeast,      // raised to lo
        ZeroBelowOne, // anything below 1 means "not set yet": 0
        BarCount      // 1, 2, 4, 8 or 16, anything else is ignored
    };

    const char* key;
    Type type;
    double defaultValue;
    double lo;
    double hi;
    ReadRule rule;
    // Read in the key's place when a state lacks the key (an older name, or the setting it
    // started from); nullptr for none.
    const char* fallbackKey;
    // The value travels as a double, which holds every bool, int, enum value and float exactly.
    std::function<double(const SavedValues&)> get;
    std::function<void(SavedValues&, double)> set;

    // The value as the state writes it.
    juce::var toVar(const SavedValues& values) const;
    // Reads the setting from the tree into `values` by its rule; a missing or unreadable
    // attribute keeps the value there. True when the tree held the key or its fallback.
    bool readFrom(const juce::ValueTree& tree, SavedValues& values) const;
    // Whether the value lies in the range the rest of the system relies on.
    bool holdsValidValue(const SavedValues& values) const;
};

// The saved settings in the order the state writes them. The state's writer, its reader and the
// tests' invariants all iterate this one table.
class SavedSettingsTable
{
public:
    SavedSettingsTable(KeyShiftModel& model, ViewSettings& view, DetectionJob& detection);

    // The values as they are now, from their owners' published state (any thread: a host may
    // save off the message thread).
    SavedValues current() const;
    void writeTo(juce::ValueTree& tree) const;
    // Reads the tree over the current values and hands the result to the owners as a whole.
    // Message thread, or while nothing else changes the state (a host loading it).
    void readFrom(const juce::ValueTree& tree) const;

    // The first setting whose value lies outside its range, or nullptr.
    const SavedSetting* firstOutOfRange() const;
    const std::vector<SavedSetting>& settings() const noexcept { return table; }

private:
    KeyShiftModel& model;
    ViewSettings& view;
    DetectionJob& detection;
    std::vector<SavedSetting> table;
};

} // namespace tarvix
