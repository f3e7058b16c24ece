#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace ql
{

struct Note
{
    int pitch;
    double start;
    double length;
    float velocity;
    bool selected = false; // piano-roll selection; not part of the note-list text
};

struct Chord
{
    int root;    // pitch class 0..11
    int quality; // 0 major, 1 minor, 2 diminished
};

// How an idea is played back as its rendered, edited audio.
struct ClipEdit
{
    ClipEdit()
    {
        for (int i = 0; i < 16; ++i)
        {
            ord[i] = i;
            reversed[i] = false;
        }
    }

    bool aon = false;
    float ta = 0.0f;
    float tb = 1.0f;
    bool str = false;
    bool rev = false;
    float fi = 0.0f;
    float fo = 0.0f;
    int pit = 0;
    float frm = 0.0f;
    float gdb = 0.0f;
    int sl = 8;
    int ord[16];
    bool reversed[16];
};

struct Clip
{
    bool used = false;
    std::vector<Note> notes;
    int bars = 8;
    juce::String name;
    int seed = 0;
    ClipEdit edit;
};

// A track's sound source: a built-in preset or a library sample.
struct TrackSound
{
    int ssrc = 0;        // 0 built-in preset, 1 library sample
    int spre = 0;        // preset index within the role's list
    juce::String spath;  // full path of the library sample
    juce::String sname;  // display name of that sample
};

struct Track
{
    float cut = 1.0f;
    float atk = 0.0f;
    float rel = 0.35f;
    float drv = 0.0f;
    float swg = 0.0f;
    float qnt = 0.0f;
    float vr = 0.0f;
    float tim = 0.0f;
    float rvb = 0.18f;
    float dly = 0.0f;
    float wid = 0.5f;
    float cho = 0.0f;
    float vol = 0.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    int act = 0;
    TrackSound sound;
    std::array<Clip, 4> clips;
};

enum Style
{
    TRAP, REGGAETON, DEMBOW, RNB, DRILL, AFRO, LOFI, POP, CUMBIA, HOUSE, SALSA, CORRIDOS,
    kNumStyles
};

inline constexpr int kStyleTempo[kNumStyles] = { 140, 95, 118, 85, 142, 105, 82, 110, 96, 124, 95, 128 };

inline constexpr int kNumTracks = 6;
inline constexpr int kNumIdeas = 4;

struct Session
{
    Session()
    {
        tracks[1].rvb = 0.0f;
        tracks[1].wid = 0.0f;
        tracks[2].rvb = 0.06f;
        tracks[4].dly = 0.2f;
        tracks[5].rvb = 0.4f;
        tracks[5].wid = 0.8f;
    }

    juce::String name = juce::String::fromUTF8 ("Nueva sesi\xc3\xb3n");
    std::array<Track, kNumTracks> tracks;
    int style = 1;
    juce::String prompt;
    int key = 9;
    bool minor = true;
    bool keyAuto = true;
    double bpm = 95.0;
    bool bpmAuto = true;
    int bars = 8;
    float energy = 0.7f;
    float cplx = 0.45f;
    float human = 0.3f;
    float creat = 0.6f;
    bool scaleOnly = true;
    bool follow = true;
    int seed = 4821;
    bool seedLock = false;
    std::vector<Chord> chords;
    int sel = 0;
    juce::String ref;
    float groove[16] = {};
    bool grooveOn = false;
};

} // namespace ql
