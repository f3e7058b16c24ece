#include "editor/face/ContentMenus.h"

#include "engine/SessionFiles.h"

#include <map>

namespace qlui
{
namespace faceMenus
{
namespace
{
juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

int styleTempo (int style)
{
    return ql::kStyleTempo[juce::jlimit (0, ql::kNumStyles - 1, style)];
}
} // namespace

juce::String sessionFileDisplayName (const juce::String& fullPath)
{
    // Split by the system's own rules, never at a hard-coded separator; a name that only
    // starts with a dot keeps it.
    const auto name = juce::File::isAbsolutePath (fullPath) ? juce::File (fullPath).getFileName() : fullPath;
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::PopupMenu sessions (const ql::Session& s, const juce::StringArray& files)
{
    juce::PopupMenu m;
    m.addSectionHeader ("SESIONES DE QUELD");
    const auto demos = ql::demoSessionNames();
    for (int i = 0; i < demos.size(); ++i)
        m.addItem (i + 1, demos[i], true, s.name == demos[i]);

    if (! files.isEmpty())
    {
        m.addSectionHeader ("MIS SESIONES");
        for (int i = 0; i < files.size(); ++i)
            m.addItem (100 + i, sessionFileDisplayName (files[i]));
    }

    m.addSeparator();
    m.addItem (saveSessionItem, u8 ("Guardar sesión..."));
    m.addItem (revealSessionsItem, "Abrir carpeta de sesiones");
    return m;
}

juce::PopupMenu settings (bool invertChassis, bool midiOutOn)
{
    juce::PopupMenu sizes;
    for (int percent : { 60, 70, 80, 90, 100, 115 })
        sizes.addItem (100 + percent, juce::String (percent) + " %");

    juce::PopupMenu m;
    m.addSubMenu (u8 ("Tamaño de la ventana"), sizes);
    m.addItem (1, invertChassis ? "Chasis normal del tema" : "Invertir chasis (claro / oscuro)");
    m.addItem (2, "MIDI OUT (manda las notas a otros plugins)", true, midiOutOn);
    m.addSeparator();
    m.addItem (3, "Abrir carpeta de exportados");
    m.addItem (4, "Abrir carpeta de sesiones");
    m.addSeparator();
    // The program opens no web address: the maker's pages give way to an About box.
    m.addItem (aboutItem, "Acerca de QUELD");
    return m;
}

juce::PopupMenu help()
{
    juce::PopupMenu m;
    m.addSectionHeader (u8 ("QUELD · AI LOOP ENGINE · KESTRAVON"));
    m.addItem (1, u8 ("Cómo usar: escribe, elige estilo y presiona KINDRA"), false);
    m.addItem (2, "Arrastra MIDI o WAV directo a tu DAW", false);
    m.addItem (3, "Para que escuche tu beat: manda audio al sidechain de QUELD", false);
    m.addSeparator();
    m.addItem (helpAboutItem, "Acerca de QUELD");
    return m;
}

const juce::StringArray& promptIdeaTexts()
{
    static const juce::StringArray ideas {
        u8 ("guitarra acústica triste, arpegio lento con eco"),
        u8 ("piano oscuro con acordes largos"),
        u8 ("808 con glide estilo drill"),
        u8 ("requinto melodía triste"),
        u8 ("pad cálido y espacial"),
        u8 ("voces chop alegres"),
        u8 ("piano eléctrico suave R&B"),
        u8 ("dembow rápido con guitarra"),
        u8 ("guitarra eléctrica afro alegre"),
        u8 ("campanas oscuras trap")
    };
    return ideas;
}

juce::PopupMenu promptIdeas()
{
    juce::PopupMenu m;
    m.addSectionHeader ("IDEAS PARA ESCRIBIR");
    const auto& ideas = promptIdeaTexts();
    for (int i = 0; i < ideas.size(); ++i)
        m.addItem (i + 1, ideas[i]);
    return m;
}

juce::PopupMenu key (const ql::Session& s)
{
    juce::PopupMenu minor, major;
    for (int r = 0; r < 12; ++r)
    {
        minor.addItem (100 + r, juce::String (sharpNames[r]) + " minor", true, ! s.keyAuto && s.minor && s.key == r);
        major.addItem (200 + r, juce::String (sharpNames[r]) + " major", true, ! s.keyAuto && ! s.minor && s.key == r);
    }

    juce::PopupMenu m;
    m.addItem (1, "Auto (escuchar el DAW)", true, s.keyAuto);
    m.addSubMenu ("Menor", minor);
    m.addSubMenu ("Mayor", major);
    m.addSeparator();
    m.addItem (2, "Al cambiar la tonalidad, las ideas se transponen", false);
    return m;
}

juce::PopupMenu bars (const ql::Session& s)
{
    juce::PopupMenu m;
    for (int n : { 1, 2, 4, 8 })
        m.addItem (n, juce::String (n) + (n == 1 ? u8 (" compás") : juce::String (" compases")), true, s.bars == n);
    m.addSeparator();
    m.addItem (99, u8 ("Largo de las próximas ideas"), false);
    return m;
}

juce::PopupMenu tempo (const ql::Session& s, bool hostTempoValid)
{
    juce::PopupMenu m;
    m.addItem (1, "Seguir el tempo del DAW", hostTempoValid, s.bpmAuto && hostTempoValid);
    m.addItem (2, "Tempo del estilo (" + juce::String (styleTempo (s.style)) + ")");
    m.addSeparator();
    for (int t : { 70, 80, 85, 90, 95, 100, 105, 110, 120, 124, 128, 140, 150, 160 })
        m.addItem (1000 + t, juce::String (t) + " BPM", true, ! s.bpmAuto && std::abs (s.bpm - (double) t) <= 0.5);
    m.addSeparator();
    m.addItem (3, "Arrastra arriba / abajo para ajustar", false);
    return m;
}

juce::PopupMenu seed (const ql::Session& s)
{
    juce::PopupMenu m;
    m.addItem (1, s.seedLock ? "Soltar semilla" : "Fijar semilla");
    m.addItem (2, "Escribir semilla...");
    return m;
}

juce::PopupMenu instruments (const std::vector<ql::SoundSource>& list, const ql::TrackSound& current,
                             int track, bool libraryFolderExists)
{
    juce::PopupMenu m;
    m.addSectionHeader ("INSTRUMENTOS QUELD");

    std::map<juce::String, juce::PopupMenu> groups; // ordered by name, letter case counting
    bool anySample = false;
    for (size_t k = 0; k < list.size(); ++k)
    {
        const auto& e = list[k];
        const bool ticked = e.kind == current.ssrc
                            && (e.kind == 1 ? e.path == current.spath : e.presetIndex == current.spre);
        if (e.kind == 1)
        {
            anySample = true;
            groups[e.group].addItem ((int) k + 1, e.name, true, ticked);
        }
        else
        {
            m.addItem ((int) k + 1, e.name, true, ticked);
        }
    }

    m.addSeparator();
    if (anySample)
    {
        m.addSectionHeader (u8 ("LIBRERÍA TOLMA"));
        for (auto& [name, sub] : groups)
            m.addSubMenu (name, sub);
    }
    else
    {
        m.addItem (libraryNoneItem,
                   track == 2 ? u8 ("TOLMA no trae baterías (usa los kits de QUELD)")
                              : u8 ("Librería TOLMA: no encontrada en Documentos\\KESTRAVON\\TOLMA"),
                   false);
    }
    m.addItem (revealLibraryItem, "Abrir carpeta de TOLMA", libraryFolderExists);
    return m;
}

juce::String aboutText()
{
    return u8 ("QUELD · AI LOOP ENGINE\nVersión " JucePlugin_VersionString "\n\n"
               "Software libre bajo la licencia GNU GPL versión 3.");
}
} // namespace faceMenus
} // namespace qlui
