/*
 * Turns a Session into a juce::ValueTree and reads one back. Writing goes down from the session to
 * its tracks and their clips, while notes, groove, chords and slice order are packed into single
 * text properties. Reading takes the same path through small helpers that parse text, fall back to
 * a default and clamp to a range, filling a fresh Session that replaces the target only at the
 * end. Tracks and clips carry no index, so the order of the children decides where they land. Both
 * directions share one set of identifiers with the name check that StoredXml.cpp uses to filter
 * attributes, so a new property has to be added to the writer, the reader and that check.
 */
#include "engine/SessionTree.h"
#include "engine/TextValues.h"

#include <cfloat>
#include <cmath>
#include <unordered_set>

namespace ql
{
namespace
{
// Every stored value reaches the reader as text (the tree always passes through XML),
// so reading goes through the text form whatever type the writer used.
juce::String textOf (const juce::ValueTree& tree, const juce::Identifier& id)
{
    // A missing property gives an empty text, which the parsers would turn into 0 or false; the
    // read helpers therefore test hasProperty first to be able to use their default.
    return tree.getProperty (id).toString();
}

// A leading non-zero integer decides first, so "1", "-1" and "2x" are true. Only then are the
// words compared, ignoring letter case and outer blanks. Anything else, such as "0", "no" or an
// empty text, is false.
bool textToBool (const juce::String& text)
{
    if (parseIntPrefix (text) != 0)
        return true;
    const auto t = text.trim();
    return t.equalsIgnoreCase ("true") || t.equalsIgnoreCase ("yes");
}

// JUCE's number parser accepts "nan" and "inf" and overflows to infinity; a value that
// is not a finite number counts as missing, so nothing downstream ever sees one.
bool textToDouble (const juce::String& text, double& out)
{
    const double v = parseDouble (text);
    if (! std::isfinite (v))
        return false;
    // Written only on success, so a caller's preset value survives a failed read.
    out = v;
    return true;
}

bool textToFloat (const juce::String& text, float& out)
{
    double d = 0.0;
    // A finite double can still be too large for a float: 1e39 passes textToDouble but has no
    // float value, so it is refused before the narrowing cast.
    if (! textToDouble (text, d) || std::abs (d) > (double) FLT_MAX)
        return false;
    out = (float) d;
    return true;
}

// The default stands in only for a missing property. One that is present but holds no digits reads
// as 0, so "abc" gives 0 whatever def is.
int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int def)
{
    return tree.hasProperty (id) ? parseIntPrefix (textOf (tree, id)) : def;
}

// The clamp comes after the fallback and so applies to the default too. With def 8 and range 1 to
// 8, a missing property gives 8, "12" gives 8 and "abc" gives 0, raised to 1.
int readInt (const juce::ValueTree& tree, const juce::Identifier& id, int def, int lo, int hi)
{
    return juce::jlimit (lo, hi, readInt (tree, id, def));
}

// As with readInt, a property that is present but not recognised does not fall back: it reads as
// false even when def is true.
bool readBool (const juce::ValueTree& tree, const juce::Identifier& id, bool def)
{
    return tree.hasProperty (id) ? textToBool (textOf (tree, id)) : def;
}

// Unlike the integer and bool readers, this one also falls back to def when the stored number is
// not finite, for example "nan" or "1e999".
double readDouble (const juce::ValueTree& tree, const juce::Identifier& id, double def)
{
    double v = def;
    if (tree.hasProperty (id) && textToDouble (textOf (tree, id), v))
        return v;
    return def;
}

float readFloat (const juce::ValueTree& tree, const juce::Identifier& id, float def)
{
    float v = def;
    if (tree.hasProperty (id) && textToFloat (textOf (tree, id), v))
        return v;
    return def;
}

// The track's mix and playback floats and the audio-edit floats have the ranges the sound
// engine plays; a stored value outside one (a damaged file, another program's state) is
// brought back into it before anything hears it.
float readFloat (const juce::ValueTree& tree, const juce::Identifier& id, float def, float lo, float hi)
{
    return juce::jlimit (lo, hi, readFloat (tree, id, def));
}

juce::String readString (const juce::ValueTree& tree, const juce::Identifier& id, const juce::String& def)
{
    return tree.hasProperty (id) ? textOf (tree, id) : def;
}

// Empty pieces are kept: "a;b;" gives "a", "b" and an empty last token. Callers have to cope with
// that, which the note and chord readers do by checking the number of fields.
juce::StringArray splitAt (const juce::String& text, const char* breakChars)
{
    juce::StringArray tokens;
    tokens.addTokens (text, breakChars, "");
    return tokens;
}

// Largest preset list of any track role; every reader clamps into its own list again.
constexpr int kMaxPresetIndex = 4;
// The pitch shift the editor offers.
constexpr int kMaxClipPitch = 24;
// Volume and audio-edit gain in dB: the channel strip's and the audio edit's ranges.
constexpr float kMinGainDb = -100.0f, kMaxGainDb = 24.0f;

// These names are the stored format: changing the text of one makes values saved under the old
// name read as missing. Some serve on several levels, such as name, bars and seed, which both the
// session and its clips use.
const juce::Identifier idV ("v"), idName ("name"), idStyle ("style"), idPrompt ("prompt"),
    idKey ("key"), idMinor ("minor"), idKeyAuto ("keyAuto"), idBpm ("bpm"), idBpmAuto ("bpmAuto"),
    idBars ("bars"), idEnergy ("energy"), idCplx ("cplx"), idHuman ("human"), idCreat ("creat"),
    idScaleOnly ("scaleOnly"), idFollow ("follow"), idSeed ("seed"), idSeedLock ("seedLock"),
    idSel ("sel"), idRef ("ref"), idGroove ("groove"), idChords ("chords");

const juce::Identifier idCut ("cut"), idAtk ("atk"), idRel ("rel"), idDrv ("drv"), idSwg ("swg"),
    idQnt ("qnt"), idVr ("vr"), idTim ("tim"), idRvb ("rvb"), idDly ("dly"), idWid ("wid"),
    idCho ("cho"), idVol ("vol"), idPan ("pan"), idMute ("mute"), idSolo ("solo"), idAct ("act"),
    idSsrc ("ssrc"), idSpre ("spre"), idSpath ("spath"), idSname ("sname");

const juce::Identifier idUsed ("used"), idNotes ("notes"), idAon ("aon"), idTa ("ta"), idTb ("tb"),
    idStr ("str"), idRev ("rev"), idFi ("fi"), idFo ("fo"), idPit ("pit"), idFrm ("frm"),
    idGdb ("gdb"), idSl ("sl"), idOrd ("ord");

// The readers compare these with the type of a node; children of another type are passed over.
const juce::Identifier typeSession ("QUELD"), typeTrack ("TRACK"), typeClip ("CLIP");

juce::var asVar (float f) { return juce::var ((double) f); }

// An unused clip still becomes a node, holding nothing but its used flag. It keeps its place among
// the children, so a used clip after it returns to the same slot.
juce::ValueTree clipToTree (const Clip& c)
{
    juce::ValueTree t (typeClip);
    t.setProperty (idUsed, c.used, nullptr);
    if (! c.used)
        return t;

    const auto& e = c.edit;
    t.setProperty (idBars, c.bars, nullptr);
    t.setProperty (idName, c.name, nullptr);
    t.setProperty (idSeed, c.seed, nullptr);
    t.setProperty (idNotes, notesToText (c.notes), nullptr);
    t.setProperty (idAon, e.aon, nullptr);
    t.setProperty (idTa, asVar (e.ta), nullptr);
    t.setProperty (idTb, asVar (e.tb), nullptr);
    t.setProperty (idStr, e.str, nullptr);
    t.setProperty (idRev, e.rev, nullptr);
    t.setProperty (idFi, asVar (e.fi), nullptr);
    t.setProperty (idFo, asVar (e.fo), nullptr);
    t.setProperty (idPit, e.pit, nullptr);
    t.setProperty (idFrm, asVar (e.frm), nullptr);
    t.setProperty (idGdb, asVar (e.gdb), nullptr);
    t.setProperty (idSl, e.sl, nullptr);

    // Sixteen entries, each an index with "r" appended when that step is reversed: index 3 played
    // reversed is written as "3r", played forwards as "3".
    juce::StringArray ord;
    for (int i = 0; i < 16; ++i)
        ord.add (juce::String (e.ord[i]) + (e.reversed[i] ? "r" : ""));
    t.setProperty (idOrd, ord.joinIntoString (","), nullptr);
    return t;
}

juce::ValueTree trackToTree (const Track& tr)
{
    juce::ValueTree t (typeTrack);
    t.setProperty (idCut, asVar (tr.cut), nullptr);
    t.setProperty (idAtk, asVar (tr.atk), nullptr);
    t.setProperty (idRel, asVar (tr.rel), nullptr);
    t.setProperty (idDrv, asVar (tr.drv), nullptr);
    t.setProperty (idSwg, asVar (tr.swg), nullptr);
    t.setProperty (idQnt, asVar (tr.qnt), nullptr);
    t.setProperty (idVr, asVar (tr.vr), nullptr);
    t.setProperty (idTim, asVar (tr.tim), nullptr);
    t.setProperty (idRvb, asVar (tr.rvb), nullptr);
    t.setProperty (idDly, asVar (tr.dly), nullptr);
    t.setProperty (idWid, asVar (tr.wid), nullptr);
    t.setProperty (idCho, asVar (tr.cho), nullptr);
    t.setProperty (idVol, asVar (tr.vol), nullptr);
    t.setProperty (idPan, asVar (tr.pan), nullptr);
    t.setProperty (idMute, tr.mute, nullptr);
    t.setProperty (idSolo, tr.solo, nullptr);
    t.setProperty (idAct, tr.act, nullptr);
    t.setProperty (idSsrc, tr.sound.ssrc, nullptr);
    t.setProperty (idSpre, tr.sound.spre, nullptr);
    t.setProperty (idSpath, tr.sound.spath, nullptr);
    t.setProperty (idSname, tr.sound.sname, nullptr);

    for (const auto& c : tr.clips)
        t.appendChild (clipToTree (c), nullptr);
    return t;
}

// Works on whatever is there: with fewer than 16 entries the remaining steps keep the values e
// already has, and further entries are ignored. The integer parser stops at the "r", so "12r"
// gives 12 reversed and "20r" gives 15 reversed. The "r" has to be the very last character.
void readOrder (const juce::String& text, ClipEdit& e)
{
    const auto tokens = splitAt (text, ",");
    const int n = juce::jmin (tokens.size(), 16);
    for (int i = 0; i < n; ++i)
    {
        const auto& tok = tokens[i];
        e.ord[i] = juce::jlimit (0, 15, parseIntPrefix (tok));
        e.reversed[i] = tok.isNotEmpty() && tok.getLastCharacter() == 'r';
    }
}

// Returns without touching c when the clip is not marked as used, so c should come in freshly
// constructed; sessionFromValueTree passes clips of a new Session.
void readClip (const juce::ValueTree& t, Clip& c)
{
    if (! readBool (t, idUsed, false))
        return;

    c.used = true;
    c.bars = readInt (t, idBars, 8, 1, 8);
    c.name = readString (t, idName, {});
    c.seed = readInt (t, idSeed, 0);
    c.notes = notesFromText (readString (t, idNotes, {}));

    auto& e = c.edit;
    e.aon = readBool (t, idAon, false);
    e.ta = readFloat (t, idTa, 0.0f, 0.0f, 1.0f);
    e.tb = readFloat (t, idTb, 1.0f, 0.0f, 1.0f);
    e.str = readBool (t, idStr, false);
    e.rev = readBool (t, idRev, false);
    e.fi = readFloat (t, idFi, 0.0f, 0.0f, 1.0f);
    e.fo = readFloat (t, idFo, 0.0f, 0.0f, 1.0f);
    e.pit = readInt (t, idPit, 0, -kMaxClipPitch, kMaxClipPitch);
    e.frm = readFloat (t, idFrm, 0.0f, -1.0f, 1.0f);
    e.gdb = readFloat (t, idGdb, 0.0f, kMinGainDb, kMaxGainDb);
    e.sl = readInt (t, idSl, 8, 2, 16);
    // Without this test a missing order would not differ from an empty one; as it is, the order
    // that the clip was constructed with stays.
    if (t.hasProperty (idOrd))
        readOrder (textOf (t, idOrd), e);
}

// Most defaults are the values tr already has, so tr must be newly constructed; reading into a
// track in use would let its old settings show through wherever a property is missing.
void readTrack (const juce::ValueTree& t, Track& tr)
{
    tr.cut = readFloat (t, idCut, tr.cut, 0.0f, 1.0f);
    tr.atk = readFloat (t, idAtk, tr.atk, 0.0f, 1.0f);
    tr.rel = readFloat (t, idRel, tr.rel, 0.0f, 1.0f);
    tr.drv = readFloat (t, idDrv, tr.drv, 0.0f, 1.0f);
    tr.swg = readFloat (t, idSwg, tr.swg, 0.0f, 1.0f);
    tr.qnt = readFloat (t, idQnt, tr.qnt, 0.0f, 1.0f);
    tr.vr = readFloat (t, idVr, tr.vr, 0.0f, 1.0f);
    tr.tim = readFloat (t, idTim, tr.tim, 0.0f, 1.0f);
    tr.rvb = readFloat (t, idRvb, tr.rvb, 0.0f, 1.0f);
    tr.dly = readFloat (t, idDly, tr.dly, 0.0f, 1.0f);
    tr.wid = readFloat (t, idWid, tr.wid, 0.0f, 1.0f);
    tr.cho = readFloat (t, idCho, tr.cho, 0.0f, 1.0f);
    tr.vol = readFloat (t, idVol, tr.vol, kMinGainDb, kMaxGainDb);
    tr.pan = readFloat (t, idPan, tr.pan, -1.0f, 1.0f);
    tr.mute = readBool (t, idMute, false);
    tr.solo = readBool (t, idSolo, false);
    tr.act = readInt (t, idAct, 0, 0, 3);

    auto& snd = tr.sound;
    snd.ssrc = readInt (t, idSsrc, 0, 0, 1);
    snd.spre = readInt (t, idSpre, 0, 0, kMaxPresetIndex);
    snd.spath = readString (t, idSpath, {});
    snd.sname = readString (t, idSname, {});

    // A sample path only means something as a full path; anything else (a path from
    // another system, a relative path) would resolve against the working folder.
    if (snd.spath.isNotEmpty() && ! juce::File::isAbsolutePath (snd.spath))
    {
        // Source, path and name are reset together so that they keep agreeing with each other; the
        // preset index read above stays. An empty path does not come here and leaves the stored
        // source as it is.
        snd.ssrc = 0;
        snd.spath = {};
        snd.sname = {};
    }

    // c advances only on clip nodes, so a foreign child does not shift the clips after it. Clips
    // beyond kNumIdeas are ignored, and slots without a node stay as constructed.
    int c = 0;
    for (int i = 0; i < t.getNumChildren() && c < kNumIdeas; ++i)
    {
        const auto child = t.getChild (i);
        if (child.getType() == typeClip)
            readClip (child, tr.clips[(size_t) c++]);
    }
}
} // namespace

//==============================================================================
juce::String notesToText (const std::vector<Note>& notes)
{
    // Appending to a juce::String rescans it each time; a memory stream keeps the build
    // linear in the number of notes.
    juce::MemoryOutputStream out;
    // Only an estimate to save reallocations: "60,1.0000,0.5000,0.800;" takes 23 bytes, and the
    // stream grows when needed.
    out.preallocate (notes.size() * 20);
    for (const auto& n : notes)
    {
        // The fixed decimals make the text slightly lossy: a start of 1/3 is stored as 0.3333 and
        // comes back as that.
        out << juce::String (n.pitch) << ","
            << juce::String (n.start, 4) << ","
            << juce::String (n.length, 4) << ","
            << juce::String ((double) n.velocity, 3) << ";";
    }
    return out.toUTF8();
}

// The writer ends each note with ";", so the last entry is empty and drops out through the field
// count. Order and duplicates are kept as they appear in the text.
std::vector<Note> notesFromText (const juce::String& text)
{
    std::vector<Note> notes;
    const auto entries = splitAt (text, ";");
    notes.reserve ((size_t) entries.size());

    for (const auto& entry : entries)
    {
        const auto fields = splitAt (entry, ",");
        // More than four fields are accepted and the extra ones ignored.
        if (fields.size() < 4)
            continue;

        double start = 0.0, length = 0.0;
        float velocity = 0.0f;
        // A time or velocity that is not finite drops the whole note, since there is no sensible
        // default for it. Text without a number is not such a case: it parses as 0, and the note
        // is kept.
        if (! textToDouble (fields[1], start) || ! textToDouble (fields[2], length)
            || ! textToFloat (fields[3], velocity))
            continue;

        Note n;
        n.pitch = juce::jlimit (0, 127, parseIntPrefix (fields[0]));
        n.start = start;
        // Keeps lengths positive: 0 or -1 becomes 0.01. Velocity gets the same lower bound below,
        // so a stored 0 reads as 0.01.
        n.length = length > 0.01 ? length : 0.01;
        n.velocity = juce::jlimit (0.01f, 1.0f, velocity);
        n.selected = false;
        notes.push_back (n);
    }
    return notes;
}

juce::ValueTree sessionToValueTree (const Session& s)
{
    juce::ValueTree t (typeSession);
    // sessionFromValueTree does not look at this number, so changing it alone has no effect on how
    // a tree is read.
    t.setProperty (idV, 1, nullptr);
    t.setProperty (idName, s.name, nullptr);
    t.setProperty (idStyle, s.style, nullptr);
    t.setProperty (idPrompt, s.prompt, nullptr);
    t.setProperty (idKey, s.key, nullptr);
    t.setProperty (idMinor, s.minor, nullptr);
    t.setProperty (idKeyAuto, s.keyAuto, nullptr);
    t.setProperty (idBpm, s.bpm, nullptr);
    t.setProperty (idBpmAuto, s.bpmAuto, nullptr);
    t.setProperty (idBars, s.bars, nullptr);
    t.setProperty (idEnergy, asVar (s.energy), nullptr);
    t.setProperty (idCplx, asVar (s.cplx), nullptr);
    t.setProperty (idHuman, asVar (s.human), nullptr);
    t.setProperty (idCreat, asVar (s.creat), nullptr);
    t.setProperty (idScaleOnly, s.scaleOnly, nullptr);
    t.setProperty (idFollow, s.follow, nullptr);
    t.setProperty (idSeed, s.seed, nullptr);
    t.setProperty (idSeedLock, s.seedLock, nullptr);
    t.setProperty (idSel, s.sel, nullptr);
    t.setProperty (idRef, s.ref, nullptr);

    // There is no separate on/off property: the presence of the groove text is what says it is on.
    // While it is off, the values in s.groove are not stored.
    if (s.grooveOn)
    {
        juce::StringArray g;
        for (float v : s.groove)
            g.add (juce::String ((double) v, 3));
        t.setProperty (idGroove, g.joinIntoString (","), nullptr);
    }

    // Root and quality are joined by a colon, the chords by commas: {9, 1} and {5, 0} become
    // "9:1,5:0".
    juce::StringArray chords;
    for (const auto& c : s.chords)
        chords.add (juce::String (c.root) + ":" + juce::String (c.quality));
    t.setProperty (idChords, chords.joinIntoString (","), nullptr);

    for (const auto& tr : s.tracks)
        t.appendChild (trackToTree (tr), nullptr);
    return t;
}

// The type check is the only way to fail and comes before anything is read. After it, bad values
// are replaced, clamped or skipped one by one, and the result is moved into target in a single
// step.
bool sessionFromValueTree (const juce::ValueTree& tree, Session& target)
{
    if (! tree.isValid() || tree.getType() != typeSession)
        return false;

    // Supplies the defaults for the fields below as well as the untouched tracks and clips that
    // readTrack and readClip rely on.
    Session s;
    s.name = readString (tree, idName, s.name);
    s.style = readInt (tree, idStyle, s.style, 0, kNumStyles - 1);
    s.prompt = readString (tree, idPrompt, {});
    s.key = readInt (tree, idKey, s.key, 0, 11);
    s.minor = readBool (tree, idMinor, s.minor);
    s.keyAuto = readBool (tree, idKeyAuto, s.keyAuto);
    // A stored 300 becomes 240, while "inf" counts as missing and gives the default tempo.
    s.bpm = juce::jlimit (40.0, 240.0, readDouble (tree, idBpm, s.bpm));
    s.bpmAuto = readBool (tree, idBpmAuto, s.bpmAuto);
    s.bars = readInt (tree, idBars, s.bars, 1, 8);
    s.energy = readFloat (tree, idEnergy, s.energy);
    s.cplx = readFloat (tree, idCplx, s.cplx);
    s.human = readFloat (tree, idHuman, s.human);
    s.creat = readFloat (tree, idCreat, s.creat);
    s.scaleOnly = readBool (tree, idScaleOnly, s.scaleOnly);
    s.follow = readBool (tree, idFollow, s.follow);
    s.seed = readInt (tree, idSeed, s.seed);
    s.seedLock = readBool (tree, idSeedLock, s.seedLock);
    s.sel = readInt (tree, idSel, 0, 0, kNumTracks - 1);
    s.ref = readString (tree, idRef, {});

    if (tree.hasProperty (idGroove))
    {
        const auto tokens = splitAt (textOf (tree, idGroove), ",");
        // Any other count leaves the groove off, as a partial one could not be matched to its 16
        // steps. With the right count, a single value that is not finite becomes 0 and the rest
        // are kept.
        if (tokens.size() == 16)
        {
            s.grooveOn = true;
            for (int i = 0; i < 16; ++i)
            {
                float v = 0.0f;
                s.groove[i] = textToFloat (tokens[i], v) ? v : 0.0f;
            }
        }
    }

    // Removes any chords the new Session starts with, so that a tree without chords gives an empty
    // list and stored ones are not appended to defaults.
    s.chords.clear();
    for (const auto& tok : splitAt (readString (tree, idChords, {}), ","))
    {
        const auto parts = splitAt (tok, ":");
        // Entries without exactly two parts, such as "9" or "9:1:0", are skipped. In the others
        // both numbers are clamped: "14:5" gives root 11 and quality 2.
        if (parts.size() == 2)
            s.chords.push_back ({ juce::jlimit (0, 11, parseIntPrefix (parts[0])),
                                  juce::jlimit (0, 2, parseIntPrefix (parts[1])) });
    }

    // Counts track nodes only, as readTrack does for clips: other children take no slot, and
    // surplus tracks are ignored.
    int t = 0;
    for (int i = 0; i < tree.getNumChildren() && t < kNumTracks; ++i)
    {
        const auto child = tree.getChild (i);
        if (child.getType() == typeTrack)
            readTrack (child, s.tracks[(size_t) t++]);
    }

    target = std::move (s);
    return true;
}

// parseStoredXml cuts out attributes for which this returns false (apart from "id" and "value"),
// so a property missing from the list would be written but lost on the way back from XML. The
// comparison is by content and case-sensitive, and name need not end in a zero byte.
bool isSessionTreeProperty (std::string_view name)
{
    // Built once, on the first call. That call must come after this file's identifiers have been
    // constructed, so not from the static initialiser of another file.
    static const std::unordered_set<std::string_view> known = []
    {
        std::unordered_set<std::string_view> names;
        for (const auto* id : { &idV, &idName, &idStyle, &idPrompt, &idKey, &idMinor, &idKeyAuto, &idBpm,
                                &idBpmAuto, &idBars, &idEnergy, &idCplx, &idHuman, &idCreat, &idScaleOnly,
                                &idFollow, &idSeed, &idSeedLock, &idSel, &idRef, &idGroove, &idChords,
                                &idCut, &idAtk, &idRel, &idDrv, &idSwg, &idQnt, &idVr, &idTim, &idRvb, &idDly,
                                &idWid, &idCho, &idVol, &idPan, &idMute, &idSolo, &idAct, &idSsrc, &idSpre,
                                &idSpath, &idSname, &idUsed, &idNotes, &idAon, &idTa, &idTb, &idStr, &idRev,
                                &idFi, &idFo, &idPit, &idFrm, &idGdb, &idSl, &idOrd })
            names.insert (std::string_view (id->getCharPointer().getAddress())); // pooled: lives on
        return names;
    }();
    return known.count (name) != 0;
}
} // namespace ql
