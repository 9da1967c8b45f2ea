#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvix::uitest
{
// Counts the repaints asked of the component it is installed on (setCachedComponentImage, which
// takes ownership), its children's included: they reach the parent through it. The count is
// shared, as the component may outlive the test's own variables.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter(std::shared_ptr<int> count) : repaints(std::move(count)) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++*repaints > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++*repaints > 0; }
    void releaseResources() override {}
    std::shared_ptr<int> repaints;
};
} // namespace tarvix::uitest
