#pragma once

namespace ql
{
// Immutable play snapshot handed to the audio thread (placeholder until playback lands).
struct PlayState
{
};
}
