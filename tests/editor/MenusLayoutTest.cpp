// Every menu of the face line by line: the order of its items, headers, separators and
// submenus, with each item's id, text, tick and enabled state.
#include "tests/TestSupport.h"
#include "tests/editor/MenuProbe.h"

#include "editor/face/ContentMenus.h"
#include "editor/look/MenuItemText.h"
#include "engine/SessionFiles.h"

using namespace qltest;
namespace menus = qlui::faceMenus;

namespace
{
// "# text" a header, "---" a separator, "> text" a submenu, "id text [x] (off)" an item; two
// spaces of indent per submenu level.
std::vector<juce::String> lines (const juce::PopupMenu& menu)
{
    std::vector<juce::String> out;
    for (const auto& r : rowsOf (menu))
    {
        juce::String s = juce::String::repeatedString ("  ", r.depth);
        // The first matching kind decides the line, so for headers and submenus the id, tick and
        // enabled state are not compared.
        if (r.header)         s << "# " << r.text;
        else if (r.separator) s << "---";
        else if (r.submenu)   s << "> " << r.text;
        else                  s << r.id << " " << r.text << (r.ticked ? " [x]" : "") << (r.enabled ? "" : " (off)");
        out.push_back (s);
    }
    return out;
}

// The rows hold accented letters, which must be decoded as UTF-8; the plain juce::String
// constructor expects ASCII.
std::vector<juce::String> expect (std::initializer_list<const char*> rows)
{
    std::vector<juce::String> out;
    for (auto* r : rows)
        out.push_back (juce::String::fromUTF8 (r));
    return out;
}

// Indexed by semitones above C, so 9 is A.
const char* const notes[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

TEST (MenusLayout, SessionsSettingsHelpAndIdeas)
{
    ql::Session s;
    const auto demos = ql::demoSessionNames();
    // Naming the session after the first demo is what puts the tick on item 1 below.
    s.name = demos[0];
    // The file is never created here; the menu gets its full path and shows the name without
    // folder or extension.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Mi Beat.queld");
    std::vector<juce::String> sessions { "# SESIONES DE QUELD" };
    // Ids start at 1 because JUCE menus return 0 when nothing is chosen.
    for (int i = 0; i < demos.size(); ++i)
        sessions.push_back (juce::String (i + 1) + " " + demos[i] + (i == 0 ? " [x]" : ""));
    for (auto* r : { "# MIS SESIONES", "100 Mi Beat", "---", "900 Guardar sesión...", "901 Abrir carpeta de sesiones" })
        sessions.push_back (juce::String::fromUTF8 (r));
    EXPECT_EQ (lines (menus::sessions (s, { file.getFullPathName() })), sessions);

    // Window size ids are 100 plus the percentage, so 215 stands for 115 %. With both arguments
    // false no row carries a tick.
    EXPECT_EQ (lines (menus::settings (false, false)),
               expect ({ "> Tamaño de la ventana", "  160 60 %", "  170 70 %", "  180 80 %", "  190 90 %", "  200 100 %",
                         "  215 115 %", "1 Invertir chasis (claro / oscuro)", "2 MIDI OUT (manda las notas a otros plugins)",
                         "---", "3 Abrir carpeta de exportados", "4 Abrir carpeta de sesiones", "---",
                         "6 Acerca de QUELD" }));

    EXPECT_EQ (lines (menus::help()),
               expect ({ "# QUELD · AI LOOP ENGINE · KESTRAVON",
                         "1 Cómo usar: escribe, elige estilo y presiona KINDRA (off)",
                         "2 Arrastra MIDI o WAV directo a tu DAW (off)",
                         "3 Para que escuche tu beat: manda audio al sidechain de QUELD (off)", "---",
                         "4 Acerca de QUELD" }));

    EXPECT_EQ (lines (menus::promptIdeas()),
               expect ({ "# IDEAS PARA ESCRIBIR", "1 guitarra acústica triste, arpegio lento con eco",
                         "2 piano oscuro con acordes largos", "3 808 con glide estilo drill", "4 requinto melodía triste",
                         "5 pad cálido y espacial", "6 voces chop alegres", "7 piano eléctrico suave R&B",
                         "8 dembow rápido con guitarra", "9 guitarra eléctrica afro alegre", "10 campanas oscuras trap" }));
}

TEST (MenusLayout, KeyBarsTempoAndSeed)
{
    ql::Session s;
    // With the automatic key off, the tick belongs to a fixed key: 9 with minor set is A minor,
    // item 109.
    s.keyAuto = false;
    s.key = 9;
    s.minor = true;
    std::vector<juce::String> key { "1 Auto (escuchar el DAW)", "> Menor" };
    // The id carries both scale and root: 100 plus the semitone for minor, 200 plus it for major.
    // A major, 209, shares the root but must stay unticked.
    for (int r = 0; r < 12; ++r)
        key.push_back ("  " + juce::String (100 + r) + " " + notes[r] + " minor" + (r == 9 ? " [x]" : ""));
    key.push_back ("> Mayor");
    for (int r = 0; r < 12; ++r)
        key.push_back ("  " + juce::String (200 + r) + " " + notes[r] + " major");
    key.push_back ("---");
    key.push_back ("2 Al cambiar la tonalidad, las ideas se transponen (off)");
    EXPECT_EQ (lines (menus::key (s)), key);

    // Each length's id is its number of bars, so 4 ticks item 4; the disabled note at the end has
    // 99, clear of those lengths.
    s.bars = 4;
    EXPECT_EQ (lines (menus::bars (s)),
               expect ({ "1 1 compás", "2 2 compases", "4 4 compases [x]", "8 8 compases", "---",
                         "99 Largo de las próximas ideas (off)" }));

    s.style = 1; // REGGAETÓN
    // The tempo differs from the style's 95 on purpose: the tick must follow the session's 100
    // while item 2 still names 95.
    s.bpm = 100.0;
    s.bpmAuto = false;
    std::vector<juce::String> tempo { "1 Seguir el tempo del DAW", "2 Tempo del estilo (95)", "---" };
    // Adding 1000 to the tempo keeps these ids apart from the commands 1 to 3: 70 BPM is 1070 and
    // the ticked 100 BPM is 1100.
    for (int t : { 70, 80, 85, 90, 95, 100, 105, 110, 120, 124, 128, 140, 150, 160 })
        tempo.push_back (juce::String (1000 + t) + " " + juce::String (t) + " BPM" + (t == 100 ? " [x]" : ""));
    tempo.push_back ("---");
    tempo.push_back ("3 Arrastra arriba / abajo para ajustar (off)");
    EXPECT_EQ (lines (menus::tempo (s, true)), tempo);

    EXPECT_EQ (lines (menus::seed (s)), expect ({ "1 Fijar semilla", "2 Escribir semilla..." }));
}

TEST (MenusLayout, InstrumentsWithAndWithoutLibrarySamples)
{
    auto entry = [] (const char* name, int kind, int preset, const char* group, const char* path)
    {
        ql::SoundSource e;
        e.name = name;
        e.kind = kind;
        e.presetIndex = preset;
        e.group = group;
        e.path = path;
        return e;
    };
    // Vox comes before Keys A here, but the menu lists the group Keys before Voces. Ids stay tied
    // to the place in this list plus one, so Keys A at index 3 is item 4 and Vox at index 2 is
    // item 3.
    const std::vector<ql::SoundSource> list { entry ("Piano", 0, 0, "", ""), entry ("Rhodes", 0, 1, "", ""),
                                              entry ("Vox", 1, 0, "Voces", "/l/v.wav"),
                                              entry ("Keys A", 1, 0, "Keys", "/l/k.wav") };
    ql::TrackSound current;
    // Source 0 with preset 1 matches the Rhodes entry, which has kind 0 and preset index 1, so
    // item 2 gets the tick.
    current.ssrc = 0;
    current.spre = 1;
    EXPECT_EQ (lines (menus::instruments (list, current, 3, true)),
               expect ({ "# INSTRUMENTOS QUELD", "1 Piano", "2 Rhodes [x]", "---", "# LIBRERÍA TOLMA", "> Keys",
                         "  4 Keys A", "> Voces", "  3 Vox", "9001 Abrir carpeta de TOLMA" }));

    // Just the two presets remain. With no samples, track 2 and the last argument false, the
    // library part shrinks to a disabled notice, and the folder item is disabled as well.
    const std::vector<ql::SoundSource> presets (list.begin(), list.begin() + 2);
    EXPECT_EQ (lines (menus::instruments (presets, current, 2, false)),
               expect ({ "# INSTRUMENTOS QUELD", "1 Piano", "2 Rhodes [x]", "---",
                         "9000 TOLMA no trae baterías (usa los kits de QUELD) (off)",
                         "9001 Abrir carpeta de TOLMA (off)" }));
}

// Names from outside show as one short line in every menu that lists them.
TEST (MenusLayout, OutsideNamesAreShortSingleLines)
{
    // The ellipsis is one character, so 59 kept characters and the ellipsis fill the limit of 60.
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    struct Row { juce::String name, shown; };
    // Each control character becomes one space, even at the end of a name. Sixty characters pass
    // whole and 61 are cut. Thirty times "ab " is 90 characters, of which 19 groups (57) and "ab"
    // make the 59 kept. The last row shows that characters are counted, not bytes: ñ takes two
    // bytes in UTF-8.
    const Row rows[] = {
        { "Mi Beat", "Mi Beat" },
        { "Mi\nBeat", "Mi Beat" },
        { "a\tb\rc" + juce::String::charToString ((juce::juce_wchar) 0x7f), "a b c " },
        { juce::String::repeatedString ("x", 60), juce::String::repeatedString ("x", 60) },
        { juce::String::repeatedString ("x", 61), juce::String::repeatedString ("x", 59) + ellipsis },
        { juce::String::repeatedString ("ab ", 30), juce::String::repeatedString ("ab ", 19) + "ab" + ellipsis },
        { juce::String::repeatedString (u8 ("ñ"), 240), juce::String::repeatedString (u8 ("ñ"), 59) + ellipsis },
    };
    for (const auto& row : rows)
        EXPECT_EQ (qlui::menuItemText (row.name), row.shown) << row.name;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Only the path is needed, so no such file is written; the shown text is cut from the 240
    // letters, without the extension.
    const auto longFile = home.getChildFile (juce::String::repeatedString ("n", 240) + ".queld").getFullPathName();
    const auto brokenFile = home.getChildFile ("uno\ndos.queld").getFullPathName();
    ql::Session s;
    auto rowsOfSessions = rowsOf (menus::sessions (s, { longFile, brokenFile }));
    // The first file given has id 100 and the second 101. This assertion stops the test before the
    // next line would read through a null pointer.
    ASSERT_NE (findItem (rowsOfSessions, 100), nullptr);
    EXPECT_EQ (findItem (rowsOfSessions, 100)->text, juce::String::repeatedString ("n", 59) + ellipsis);
    EXPECT_EQ (findItem (rowsOfSessions, 101)->text, "uno dos");

    ql::SoundSource sample;
    sample.kind = 1;
    sample.name = juce::String::repeatedString ("k", 100);
    // The group name becomes a submenu title, so it needs the same cleaning as the item's own
    // name.
    sample.group = "Gru\npo";
    sample.path = "/l/k.wav";
    ql::TrackSound current;
    const auto instruments = rowsOf (menus::instruments ({ sample }, current, 3, true));
    // The sample is alone in the list, so its index 0 gives it id 1.
    ASSERT_NE (findItem (instruments, 1), nullptr);
    EXPECT_EQ (findItem (instruments, 1)->text, juce::String::repeatedString ("k", 59) + ellipsis);
    // The submenu title is looked up by its cleaned text, with the line break turned into a space.
    EXPECT_NE (findText (instruments, "Gru po"), nullptr);
}
