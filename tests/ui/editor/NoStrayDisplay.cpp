// These tests run headless. JUCE connects to display :0 when DISPLAY is unset, and on a shared
// machine :0 may be another test's virtual display that goes away mid-run: name one that cannot
// exist instead, before anything connects.
#include <cstdlib>

namespace
{
const bool noStrayDisplay = []
{
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0')
        setenv("DISPLAY", ":65000", 1);
    return true;
}();
} // namespace
