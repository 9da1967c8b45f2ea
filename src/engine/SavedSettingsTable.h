#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace tarvix
{

class DetectionJob;
class KeyShiftModel;
struct ViewSettings;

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
    std::function<double()> load;
    std::function<void(double)> store;

    // The value as the state writes it.
    juce::var toVar() const;
    // Restores the setting from the tree by its rule; a missing or unreadable attribute keeps
    // the current value. True when the tree held the key or its fallback.
    bool readFrom(const juce::ValueTree& tree) const;
    // Whether the current value lies in the range the rest of the system relies on.
    bool holdsValidValue() const;
};

// The saved settings in the order the state writes them. The state's writer, its reader and the
// tests' invariants all iterate this one table.
class SavedSettingsTable
{
public:
    SavedSettingsTable(KeyShiftModel& model, ViewSettings& view, DetectionJob& detection);

    void writeTo(juce::ValueTree& tree) const;
    void readFrom(const juce::ValueTree& tree) const;

    // The first setting whose value lies outside its range, or nullptr.
    const SavedSetting* firstOutOfRange() const;
    const std::vector<SavedSetting>& settings() const noexcept { return table; }

private:
    std::vector<SavedSetting> table;
};

} // namespace tarvix
