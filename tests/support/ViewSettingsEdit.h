#pragma once

#include "model/ViewSettings.h"

namespace tarvix::test
{

// Changes view settings the way a restored state does: in place, without telling the views.
template <typename Edit>
void editViewSettings(ViewSettings& settings, Edit&& edit)
{
    auto view = settings.load();
    edit(view);
    settings.store(view);
}

} // namespace tarvix::test
