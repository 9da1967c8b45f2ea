#pragma once

#include "model/PublishedValue.h"
#include "model/ViewState.h"

namespace tarvix
{

// What the editor shows and how it last sized its settings panel. Saved with the state, read by
// the editor only; the sound does not depend on any of it. The controller changes it on the
// message thread; a host may save the state on another thread, so it is published whole.
class ViewSettings
{
public:
    ViewState load() const noexcept { return published.read(); }
    void store(const ViewState& v) noexcept { published.write(v); }

private:
    PublishedValue<ViewState> published;
};

} // namespace tarvix
