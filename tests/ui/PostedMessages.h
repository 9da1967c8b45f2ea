#pragma once

#include <juce_events/juce_events.h>

namespace tarvix::uitest
{

// Delivers what JUCE posted to the message queue (a text editor reports focus loss that way).
inline void deliverPostedMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

} // namespace tarvix::uitest
