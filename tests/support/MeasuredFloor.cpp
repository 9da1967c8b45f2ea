/*
 * Each check formats one line that compares a measured figure with its limit, records that line,
 * and then EXPECTs the comparison. Recording prints the line, writes it to the test's own file,
 * and attaches it as a gtest property whose key is the text before the first colon.
 */
#include "support/MeasuredFloor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace tarvix::test
{

namespace
{
// One file per test, rewritten by its first check in this process, so a rerun replaces its lines.
void record(const std::string& line)
{
    std::printf("[ floor ] %s\n", line.c_str());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test the line is only printed.
    if (info == nullptr)
        return;
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Replacing '/' and ' ' keeps a parameterised test's name usable as a file name.
    for (auto& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    // Remembers which tests this process has already written: a test's first line truncates its
    // file, and later lines append.
    static std::map<std::string, bool> started;
    const std::filesystem::path dir = std::filesystem::path(TARVIX_ARTEFACTS_DIR) / "floors";
    std::error_code ignored;
    // Errors are ignored; if the file cannot be opened, the writes below do nothing.
    std::filesystem::create_directories(dir, ignored);
    std::ofstream out(dir / (name + ".txt"), started[name] ? std::ios::app : std::ios::trunc);
    started[name] = true;
    out << name << ": " << line << "\n";
    ::testing::Test::RecordProperty(line.substr(0, line.find(':')), line);
}
} // namespace

void expectCountAtLeast(const std::string& what, int measured, int total, int floor)
{
    // For example, ("hits", 18, 20, 17) gives "hits: 18 of 20 (floor 17)".
    const std::string line = what + ": " + std::to_string(measured) + " of " + std::to_string(total) +
                             " (floor " + std::to_string(floor) + ")";
    record(line);
    EXPECT_GE(measured, floor) << line;
}

void expectCountAtMost(const std::string& what, int measured, int total, int ceiling)
{
    const std::string line = what + ": " + std::to_string(measured) + " of " + std::to_string(total) +
                             " (at most " + std::to_string(ceiling) + ")";
    record(line);
    EXPECT_LE(measured, ceiling) << line;
}

void expectValueAtMost(const std::string& what, double value, double limit, const std::string& unit)
{
    char text[64];
    // For example, 1.234, "dB" and a limit of 2 give ": 1.23 dB (at most 2.00)".
    std::snprintf(text, sizeof text, ": %.2f %s (at most %.2f)", value, unit.c_str(), limit);
    const std::string line = what + text;
    record(line);
    EXPECT_LE(value, limit) << line;
}

} // namespace tarvix::test
