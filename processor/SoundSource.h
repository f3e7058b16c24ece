#pragma once

namespace ql
{
// One choice of sound for a track (placeholder until sound sources land).
struct SoundSource
{
};
}
