#pragma once

// Shared by the fuzz targets: JUCE started once with a private HOME, and the checks that
// turn a broken invariant into a crash libFuzzer reports.
#include "engine/Session.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace qlfuzz
{
// JUCE stays up until the process ends: libFuzzer leaves through exit(), and shutting JUCE
// down from a static destructor races the other statics.
inline void initialise()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    static char home[] = "/tmp/queld-fuzz-home-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    new juce::ScopedJuceInitialiser_GUI();
}

inline void require (bool condition)
{
    if (! condition)
        std::abort();
}

inline bool finite (double v) { return std::isfinite (v); }

inline void requireSane (const std::vector<ql::Note>& notes)
{
    for (const auto& n : notes)
    {
        require (n.pitch >= 0 && n.pitch <= 127);
        require (finite (n.start) && finite (n.length) && finite (n.velocity));
        require (n.length >= 0.01 && n.velocity >= 0.01f && n.velocity <= 1.0f);
    }
}

// Everything the reader promises about a session it accepted.
inline void requireSane (const ql::Session& s)
{
    require (s.style >= 0 && s.style <= 11 && s.key >= 0 && s.key <= 11);
    require (s.bars >= 1 && s.bars <= 8 && s.sel >= 0 && s.sel <= 5);
    require (finite (s.bpm) && s.bpm >= 40.0 && s.bpm <= 240.0);
    require (finite (s.energy) && finite (s.cplx) && finite (s.human) && finite (s.creat));
    for (float g : s.groove)
        require (finite (g));
    for (const auto& c : s.chords)
        require (c.root >= 0 && c.root <= 11 && c.quality >= 0 && c.quality <= 2);
    for (const auto& t : s.tracks)
    {
        for (float v : { t.cut, t.atk, t.rel, t.drv, t.swg, t.qnt, t.vr, t.tim, t.rvb, t.dly, t.wid, t.cho, t.vol, t.pan })
            require (finite (v));
        require (t.act >= 0 && t.act <= 3);
        require (t.sound.ssrc >= 0 && t.sound.ssrc <= 1 && t.sound.spre >= 0);
        require (t.sound.spath.isEmpty() || juce::File::isAbsolutePath (t.sound.spath));
        for (const auto& c : t.clips)
        {
            require (c.bars >= 1 && c.bars <= 8);
            const auto& e = c.edit;
            for (float v : { e.ta, e.tb, e.fi, e.fo, e.frm, e.gdb })
                require (finite (v));
            require (e.sl >= 2 && e.sl <= 16 && e.pit >= -24 && e.pit <= 24);
            for (int i = 0; i < 16; ++i)
                require (e.ord[i] >= 0 && e.ord[i] <= 15);
            requireSane (c.notes);
        }
    }
}
}
