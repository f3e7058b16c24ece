#pragma once

#include "engine/Session.h"

#include <functional>

namespace ql
{
using SessionEdit = std::function<void (Session&)>;

inline bool isTrackIndex (int track) noexcept { return track >= 0 && track < kNumTracks; }
inline bool isIdeaIndex (int idea) noexcept { return idea >= 0 && idea < kNumIdeas; }

// The small session edits. Each returns a command for the edit protocol; the copy, paste and clear
// commands do nothing for a track or idea index outside the session.
SessionEdit editSelectTrack (int track);
SessionEdit editSelectTrackIdea (int track, int idea);
SessionEdit editCopyIdea (int track, int from, int to);
SessionEdit editPasteClip (int track, int idea, Clip clip);
SessionEdit editClearClip (int track, int idea);
SessionEdit editSetChord (int index, Chord chord);
SessionEdit editTransposeToKey (int root, bool minor);
SessionEdit editSetKeyAuto (bool on);

// Shortest move from one key root to another: -5..+6 semitones (a tritone goes up).
int keyTransposition (int fromRoot, int toRoot) noexcept;
} // namespace ql
