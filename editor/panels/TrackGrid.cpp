/*
 * Stores the context pointer the grid's methods use, without owning it.
 */
#include "editor/panels/TrackGrid.h"
#include "processor/QueldProcessor.h"

namespace qlui
{
TrackGrid::TrackGrid (UiContext* c) : context (c) {}
TrackGrid::~TrackGrid() = default;
} // namespace qlui
