#pragma once

namespace ql
{
// One idea rendered for the editor's audio view (placeholder until rendering lands).
struct ClipRender
{
};
}
