#pragma once

#include "engine/MusicalStateController.h"

namespace tarvix::test
{

// Counts what the controller tells its views, for tests that check a change was (or was not)
// announced.
class StateChangeCounter : public MusicalStateController::Listener
{
public:
    explicit StateChangeCounter(MusicalStateController& c) : controller(c) { controller.addListener(this); }
    ~StateChangeCounter() override { controller.removeListener(this); }

    StateChangeCounter(const StateChangeCounter&) = delete;
    StateChangeCounter& operator=(const StateChangeCounter&) = delete;

    void musicalStateChanged(unsigned aspects) override
    {
        ++count;
        lastAspects = aspects;
    }

    int count = 0;
    unsigned lastAspects = 0;

private:
    MusicalStateController& controller;
};

} // namespace tarvix::test
