/*
 * Checks the content menus without showing them: a session or other state goes into a
 * qlui::faceMenus builder, rowsOf flattens the returned menu, and the rows are compared by id,
 * text, tick, enabled state and depth. The ids matter as much as the texts, since many carry a
 * value, such as a tempo or a key. A flattened menu is a snapshot, so tests that change the state
 * build the menu again before looking.
 */
#include "tests/TestSupport.h"
#include "tests/editor/MenuProbe.h"

#include "editor/face/ContentMenus.h"
#include "engine/SessionFiles.h"

using namespace qltest;
namespace menus = qlui::faceMenus;

TEST (MenusBuilders, SessionsMenuTicksTheDemoAndListsFilesByName)
{
    ql::Session s;
    const auto demos = ql::demoSessionNames();
    // The names are indexed up to 11 below, so a shorter list has to stop the test here.
    ASSERT_EQ (demos.size(), 12);
    s.name = demos[3];

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // No file is created at these paths; the menu is expected to work from the names alone. Only
    // the last extension goes, so a.b.queld shows as a.b.
    const juce::StringArray files { home.getChildFile ("Mi Beat.queld").getFullPathName(),
                                    home.getChildFile (".queld").getFullPathName(),
                                    home.getChildFile ("a.b.queld").getFullPathName() };
    const auto rows = rowsOf (menus::sessions (s, files));

    EXPECT_TRUE (rows.front().header);
    EXPECT_EQ (rows.front().text, "SESIONES DE QUELD");
    for (int i = 0; i < 12; ++i)
    {
        // Item ids start at 1, as JUCE uses 0 for a menu closed without a choice.
        const auto* r = findItem (rows, i + 1);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->text, demos[i]);
        EXPECT_EQ (r->ticked, i == 3);
    }
    ASSERT_NE (findText (rows, "MIS SESIONES"), nullptr);
    EXPECT_TRUE (findText (rows, "MIS SESIONES")->header);
    EXPECT_EQ (findItem (rows, 100)->text, "Mi Beat");
    EXPECT_EQ (findItem (rows, 101)->text, ".queld");   // a leading dot is part of the name
    EXPECT_EQ (findItem (rows, 102)->text, "a.b");
    EXPECT_EQ (findItem (rows, 900)->text, u8 ("Guardar sesión..."));
    EXPECT_EQ (findItem (rows, 901)->text, "Abrir carpeta de sesiones");
    // Third from the end, so exactly two rows follow the separator.
    EXPECT_TRUE (rows[rows.size() - 3].separator);

    // Without files there is no "MIS SESIONES" header; a changed name ticks nothing.
    s.name = "OTRA";
    const auto bare = rowsOf (menus::sessions (s, {}));
    EXPECT_EQ (findText (bare, "MIS SESIONES"), nullptr);
    EXPECT_TRUE (tickedIds (bare).empty());
}

TEST (MenusBuilders, SettingsMenuFollowsChassisAndMidiOutAndOpensNoWebPage)
{
    const auto rows = rowsOf (menus::settings (false, true));
    const auto* sizes = findText (rows, u8 ("Tamaño de la ventana"));
    ASSERT_NE (sizes, nullptr);
    EXPECT_TRUE (sizes->submenu);
    // Each id is 100 plus the percentage, so 160 is 60 % and 215 is 115 %.
    const int sizeIds[] = { 160, 170, 180, 190, 200, 215 };
    const char* sizeTexts[] = { "60 %", "70 %", "80 %", "90 %", "100 %", "115 %" };
    for (int i = 0; i < 6; ++i)
    {
        const auto* r = findItem (rows, sizeIds[i]);
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->text, sizeTexts[i]);
        EXPECT_EQ (r->depth, 1);
    }
    EXPECT_EQ (findItem (rows, 1)->text, "Invertir chasis (claro / oscuro)");
    EXPECT_TRUE (findItem (rows, 2)->ticked);
    EXPECT_EQ (findItem (rows, 3)->text, "Abrir carpeta de exportados");
    EXPECT_EQ (findItem (rows, 4)->text, "Abrir carpeta de sesiones");
    EXPECT_EQ (findItem (rows, 6)->text, "Acerca de QUELD");
    EXPECT_EQ (findItem (rows, 7), nullptr);
    EXPECT_EQ (tickedIds (rows), std::vector<int> { 2 });

    // The two arguments act apart: the first swaps the text of item 1, the second decides the tick
    // on item 2.
    const auto inverted = rowsOf (menus::settings (true, false));
    EXPECT_EQ (findItem (inverted, 1)->text, "Chasis normal del tema");
    EXPECT_TRUE (tickedIds (inverted).empty());
}

TEST (MenusBuilders, HelpAndIdeasMenus)
{
    const auto help = rowsOf (menus::help());
    EXPECT_EQ (help.front().text, u8 ("QUELD · AI LOOP ENGINE · KESTRAVON"));
    // The first three entries are lines to read, so they are disabled, while item 4 can be chosen.
    for (int id : { 1, 2, 3 })
        EXPECT_FALSE (findItem (help, id)->enabled);
    EXPECT_EQ (findItem (help, 1)->text, u8 ("Cómo usar: escribe, elige estilo y presiona KINDRA"));
    EXPECT_TRUE (findItem (help, 4)->enabled);

    const auto ideas = rowsOf (menus::promptIdeas());
    EXPECT_EQ (ideas.front().text, "IDEAS PARA ESCRIBIR");
    EXPECT_EQ (findItem (ideas, 1)->text, u8 ("guitarra acústica triste, arpegio lento con eco"));
    EXPECT_EQ (findItem (ideas, 10)->text, "campanas oscuras trap");
    EXPECT_EQ (ideas.size(), 11u);
}

TEST (MenusBuilders, KeyMenuTicksAutoOrTheKey)
{
    ql::Session s; // A minor, auto
    auto rows = rowsOf (menus::key (s));
    EXPECT_EQ (tickedIds (rows), std::vector<int> { 1 });
    // Minor keys have ids from 100 and major keys from 200, plus the semitones above C: A minor is
    // 109, D major 202 and B major 211.
    EXPECT_EQ (findItem (rows, 100)->text, "C minor");
    EXPECT_EQ (findItem (rows, 101)->text, "C# minor");
    EXPECT_EQ (findItem (rows, 211)->text, "B major");
    EXPECT_EQ (findItem (rows, 109)->depth, 1);
    EXPECT_FALSE (findItem (rows, 2)->enabled);

    s.keyAuto = false;
    EXPECT_EQ (tickedIds (rowsOf (menus::key (s))), std::vector<int> { 109 });
    s.minor = false;
    s.key = 2;
    EXPECT_EQ (tickedIds (rowsOf (menus::key (s))), std::vector<int> { 202 });
}

TEST (MenusBuilders, BarsAndSeedMenus)
{
    ql::Session s;
    s.bars = 2;
    // The id is the bar count itself, so the tick for 2 bars is on id 2.
    const auto bars = rowsOf (menus::bars (s));
    EXPECT_EQ (findItem (bars, 1)->text, u8 ("1 compás"));
    EXPECT_EQ (findItem (bars, 8)->text, "8 compases");
    EXPECT_EQ (tickedIds (bars), std::vector<int> { 2 });
    EXPECT_FALSE (findItem (bars, 99)->enabled);

    // The temporary rows live until the end of the full expression, so reading the text through
    // the returned pointer is valid here. Keeping the pointer for a later line would not be.
    EXPECT_EQ (findItem (rowsOf (menus::seed (s)), 1)->text, "Fijar semilla");
    s.seedLock = true;
    const auto seed = rowsOf (menus::seed (s));
    EXPECT_EQ (findItem (seed, 1)->text, "Soltar semilla");
    EXPECT_EQ (findItem (seed, 2)->text, "Escribir semilla...");
}

TEST (MenusBuilders, TempoMenuTicksWithinHalfABeatAndTheDawItemNeedsAHostTempo)
{
    ql::Session s;
    s.bpmAuto = true;
    // Without a host tempo, auto ticks nothing: item 1 is disabled, and no fixed tempo is marked
    // in its place.
    auto rows = rowsOf (menus::tempo (s, false));
    EXPECT_FALSE (findItem (rows, 1)->enabled);   // standalone: no host tempo
    EXPECT_FALSE (findItem (rows, 1)->ticked);
    EXPECT_EQ (findItem (rows, 2)->text, u8 ("Tempo del estilo (95)"));
    EXPECT_TRUE (tickedIds (rows).empty());
    // A fixed tempo has the id 1000 plus its BPM, so 1124 is 124 BPM, and counting the ids above
    // 1000 counts those items.
    int tempoItems = 0;
    for (const auto& r : rows)
        tempoItems += r.id > 1000 ? 1 : 0;
    EXPECT_EQ (tempoItems, 14);
    EXPECT_EQ (findItem (rows, 1124)->text, "124 BPM");
    EXPECT_FALSE (findItem (rows, 3)->enabled);

    rows = rowsOf (menus::tempo (s, true));
    EXPECT_TRUE (findItem (rows, 1)->enabled);
    EXPECT_EQ (tickedIds (rows), std::vector<int> { 1 });

    s.bpmAuto = false;
    s.bpm = 100.0;
    EXPECT_EQ (tickedIds (rowsOf (menus::tempo (s, true))), std::vector<int> { 1100 });
    // Half a beat still counts, so 100.5 ticks 100. The 97.3 below is more than 0.5 from each
    // listed tempo and ticks nothing.
    s.bpm = 100.5;
    EXPECT_EQ (tickedIds (rowsOf (menus::tempo (s, true))), std::vector<int> { 1100 });
    s.bpm = 97.3;
    EXPECT_TRUE (tickedIds (rowsOf (menus::tempo (s, true))).empty());
    s.style = 0;
    EXPECT_EQ (findItem (rowsOf (menus::tempo (s, true)), 2)->text, "Tempo del estilo (140)");
}

TEST (MenusBuilders, InstrumentMenuGroupsSamplesAndExplainsAMissingLibrary)
{
    std::vector<ql::SoundSource> list;
    auto preset = [] (const char* name, int index) { ql::SoundSource e; e.name = name; e.presetIndex = index; return e; };
    auto sample = [] (const char* name, const char* group, const char* path)
    { ql::SoundSource e; e.name = name; e.group = group; e.kind = 1; e.path = path; return e; };
    list.push_back (preset ("Nylon", 0));
    list.push_back (preset ("Steel", 1));
    list.push_back (sample ("Zeta", "pads", "/l/z.wav"));
    list.push_back (sample ("Alfa", "Keys", "/l/a.wav"));
    list.push_back (sample ("Beta", "pads", "/l/b.wav"));

    ql::TrackSound current;
    // With ssrc 1 the match is made on spath. Beta is fifth in the list and ids are the index plus
    // 1, giving 5; going by spre would have ticked Steel at 2.
    current.ssrc = 1;
    current.spath = "/l/b.wav";
    current.spre = 1; // ignored for a sample
    auto rows = rowsOf (menus::instruments (list, current, 0, true));
    EXPECT_EQ (rows.front().text, "INSTRUMENTOS QUELD");
    EXPECT_EQ (findItem (rows, 1)->depth, 0);
    EXPECT_EQ (tickedIds (rows), std::vector<int> { 5 });
    // Submenus by name with letter case counting ("Keys" before "pads"), list order inside.
    std::vector<juce::String> order;
    for (const auto& r : rows)
        if (r.submenu || r.depth == 1)
            order.push_back (r.submenu ? "[" + r.text + "]" : r.text);
    EXPECT_EQ (order, (std::vector<juce::String> { "[Keys]", "Alfa", "[pads]", "Zeta", "Beta" }));
    EXPECT_NE (findText (rows, u8 ("LIBRERÍA TOLMA")), nullptr);
    EXPECT_EQ (findItem (rows, 9000), nullptr);
    EXPECT_TRUE (findItem (rows, 9001)->enabled);

    // Clearing current puts ssrc back to its default, so now spre counts: preset index 1 is Steel,
    // id 2.
    current = {};
    current.spre = 1;
    list.resize (2);
    rows = rowsOf (menus::instruments (list, current, 0, false));
    EXPECT_EQ (tickedIds (rows), std::vector<int> { 2 });
    EXPECT_EQ (findItem (rows, 9000)->text, u8 ("Librería TOLMA: no encontrada en Documentos\\KESTRAVON\\TOLMA"));
    EXPECT_FALSE (findItem (rows, 9000)->enabled);
    EXPECT_FALSE (findItem (rows, 9001)->enabled);
    // With 2 as the third argument the notice says that the library brings no drums, instead of
    // that it was not found.
    EXPECT_EQ (findItem (rowsOf (menus::instruments (list, current, 2, false)), 9000)->text,
               u8 ("TOLMA no trae baterías (usa los kits de QUELD)"));
}
