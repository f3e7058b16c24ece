#pragma once

namespace ql
{
// Per-track channel strip (placeholder until the strip lands).
class ChannelStrip
{
};
}
