#pragma once

namespace ql
{
// Tempo-synchronised ping-pong delay bus (placeholder until the delay lands).
class TempoDelay
{
};
}
