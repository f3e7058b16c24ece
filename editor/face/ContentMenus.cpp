/*
 * Builds the face's pop-up menus and turns the chosen item ids back into actions. The faceMenus
 * builders number the items from the state passed to them; showMenuAt opens a menu and later hands
 * the chosen id to the matching result method, which decodes the same id ranges. An id changed in
 * a builder must therefore change in its handler too. openPopups counts open menus and remembers
 * dialog windows, so that both can be closed when the face goes away.
 */
#include "editor/face/ContentMenus.h"

#include "editor/look/MenuItemText.h"
#include "engine/SessionFiles.h"

#include <map>

namespace qlui
{
namespace faceMenus
{
namespace
{
// juce::String's plain const char* constructor expects ASCII, so literals with accents or a middle
// dot have to come through here.
juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

const char* const sharpNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// A style outside the table takes the tempo of the nearest end instead of reading past the array.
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
    // Only the last extension is cut: "beat.v2.json" is listed as "beat.v2".
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::PopupMenu sessions (const ql::Session& s, const juce::StringArray& files)
{
    juce::PopupMenu m;
    m.addSectionHeader ("SESIONES DE QUELD");
    const auto demos = ql::demoSessionNames();
    // Demos take ids from 1 and files from 100, which onSessionsMenuResult reads as 1..99 and
    // 100..899. The tick goes by name alone, so a saved session that bears a demo's name ticks
    // that demo as well.
    for (int i = 0; i < demos.size(); ++i)
        m.addItem (i + 1, demos[i], true, s.name == demos[i]);

    if (! files.isEmpty())
    {
        m.addSectionHeader ("MIS SESIONES");
        for (int i = 0; i < juce::jmin (files.size(), maxSessionFiles); ++i)
            m.addItem (100 + i, menuItemText (sessionFileDisplayName (files[i])));
    }

    m.addSeparator();
    m.addItem (saveSessionItem, u8 ("Guardar sesión..."));
    m.addItem (revealSessionsItem, "Abrir carpeta de sesiones");
    return m;
}

juce::PopupMenu settings (bool invertChassis, bool midiOutOn)
{
    juce::PopupMenu sizes;
    // Ids are 160 to 215, clear of the small ids below; onSettingsMenuResult subtracts the 100
    // again.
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
    // Built once on the first call, so the returned reference stays valid and the builder and the
    // result handler index the same list.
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
        // The hundreds carry the mode and the rest the note: F# minor is 106, F# major 206. While
        // keyAuto is on, no single key is ticked.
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
    // The id is the number of bars itself. The caption's id 99 lies outside the 1..8 that
    // onBarsMenuResult accepts.
    for (int n : { 1, 2, 4, 8 })
        m.addItem (n, juce::String (n) + (n == 1 ? u8 (" compás") : juce::String (" compases")), true, s.bars == n);
    m.addSeparator();
    m.addItem (99, u8 ("Largo de las próximas ideas"), false);
    return m;
}

juce::PopupMenu tempo (const ql::Session& s, bool hostTempoValid)
{
    juce::PopupMenu m;
    // Needs a valid host tempo both to be enabled and to be ticked. With bpmAuto on and no host
    // tempo, nothing in this menu is ticked.
    m.addItem (1, "Seguir el tempo del DAW", hostTempoValid, s.bpmAuto && hostTempoValid);
    m.addItem (2, "Tempo del estilo (" + juce::String (styleTempo (s.style)) + ")");
    m.addSeparator();
    // The tolerance lets a fractional tempo tick its neighbour: 90.4 ticks 90, while 92.5 ticks
    // nothing. The 1000 offset keeps these ids apart from 1 to 3, so 128 BPM is 1128.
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

// Item ids are the position in list plus one, whatever submenu an entry lands in. The order of the
// groups therefore has no effect on which source onLibraryMenuResult picks.
juce::PopupMenu instruments (const std::vector<ql::SoundSource>& list, const ql::TrackSound& current,
                             int track, bool libraryFolderExists)
{
    juce::PopupMenu m;
    m.addSectionHeader ("INSTRUMENTOS QUELD");

    std::map<juce::String, juce::PopupMenu> groups; // ordered by name, letter case counting
    bool anySample = false;
    for (size_t k = 0; k < juce::jmin (list.size(), (size_t) maxSoundSources); ++k)
    {
        const auto& e = list[k];
        // Kind 1 is identified by its path, other kinds by their preset index. The kinds must
        // agree first, because only one of the two fields is compared.
        const bool ticked = e.kind == current.ssrc
                            && (e.kind == 1 ? e.path == current.spath : e.presetIndex == current.spre);
        if (e.kind == 1)
        {
            anySample = true;
            // The map creates a group's submenu the first time its name turns up.
            groups[e.group].addItem ((int) k + 1, menuItemText (e.name), true, ticked);
        }
        else
        {
            m.addItem ((int) k + 1, menuItemText (e.name), true, ticked);
        }
    }

    m.addSeparator();
    if (anySample)
    {
        m.addSectionHeader (u8 ("LIBRERÍA TOLMA"));
        for (auto& [name, sub] : groups)
            m.addSubMenu (menuItemText (name), sub);
    }
    else
    {
        // A disabled line that only explains why there are no groups; track 2 gets its own
        // wording.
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

//==============================================================================
// The face's side of the menus: showing them and acting on the answer.
#include "editor/face/Content.h"
#include "editor/face/DesktopSeams.h"
#include "editor/QueldEditor.h"
#include "processor/Export.h"
#include "processor/QueldProcessor.h"
#include "processor/SampleLibrary.h"

namespace qlui
{
// Closes what the face still has on screen. Menus are dismissed only if one of its own is counted
// as open, and a window that has already gone reads as null here, so it is not deleted twice.
Content::OpenPopups::~OpenPopups()
{
    if (menus > 0 && desktop().dismissMenus)
        desktop().dismissMenus();
    for (auto& d : dialogs)
        if (auto* window = d.getComponent())
            delete window;
}

void Content::showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> designArea, std::function<void (int)> onResult)
{
    // Rounds outwards, so a fractional area such as x 145.333 is still covered in full by the
    // menu's target.
    const auto screenArea = localAreaToGlobal (designArea.getSmallestIntegerContainer());
    auto options = juce::PopupMenu::Options().withTargetScreenArea (screenArea).withMinimumWidth (180);

    // Counted before the menu is shown: if the answer came during the call itself, counting
    // afterwards would leave a closed menu on the books.
    ++openPopups.menus;
    juce::Component::SafePointer<Content> safe (this);
    desktop().showMenuWith (std::move (menu), options, [safe, cb = std::move (onResult)] (int r)
    {
        // The handlers passed in capture a plain this, which is valid only because they are not
        // called once the Content is gone.
        if (safe == nullptr)
            return;
        // Uncounted before the callback runs, so a menu that has closed is no longer listed while
        // its answer is handled.
        safe->openPopups.menus = juce::jmax (0, safe->openPopups.menus - 1);
        if (cb)
            cb (r);
    });
}

void Content::showTempoMenu()
{
    showMenuAt (faceMenus::tempo (ui.processor->session, ui.processor->hostTempoValid.load()),
                { 145.333f, 426.0f, 93.333f, 36.0f }, [this] (int r) { onTempoMenuResult (r); });
}

void Content::showInstrumentLibraryMenu()
{
    auto& p = *ui.processor;
    // sel is used as an array index below, so it is clamped first.
    const int track = juce::jlimit (0, ql::kNumTracks - 1, p.session.sel);
    auto list = p.soundSourceList (track);
    auto menu = faceMenus::instruments (list, p.session.tracks[(size_t) track].sound, track, ql::libraryFolder().isDirectory());
    // The list and track shown travel with the callback. The id is then looked up in the very list
    // the user saw and applied to that track, even if the selection or the library changes while
    // the menu is open.
    showMenuAt (std::move (menu), { 1268.0f, 134.0f, 288.0f, 84.0f },
                [this, list = std::move (list), track] (int r) { onLibraryMenuResult (r, list, track); });
}

void Content::showAboutBox()
{
    showAlert ("QUELD", faceMenus::aboutText());
}

void Content::showAlert (const juce::String& title, const juce::String& message)
{
    // Either the hook may be unset or it may return no window; in both cases there is nothing to
    // remember.
    if (desktop().showMessage)
        if (auto* w = desktop().showMessage (title, message, this))
            openPopups.dialogs.add (w);
}

void Content::onSessionsMenuResult (int n, const juce::StringArray& files)
{
    auto& p = *ui.processor;
    if (n == faceMenus::saveSessionItem)
    {
        // Returns early because nothing has changed yet; the dialog's own result refreshes the
        // face.
        showSaveSessionDialog();
        return;
    }

    if (n >= 1 && n <= 99)
        p.loadDemoSession (n - 1);
    else if (n >= 100 && n <= 899)
    {
        const int index = n - 100;
        // An index beyond the list gives an empty path, which becomes an empty juce::File. The
        // absolute-path test comes first because juce::File asserts on relative paths.
        const auto path = index < files.size() ? files[index] : juce::String();
        p.loadSessionFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }
    else if (n == faceMenus::revealSessionsItem)
        desktop().reveal (ql::sessionsFolder());

    // The loaded session brings its own prompt, and the text field has to be brought in line with
    // it.
    syncPromptText();
    refresh();
}

void Content::onSettingsMenuResult (int n)
{
    auto& p = *ui.processor;
    if (n == 1)
    {
        // Keeps the theme and flips only the chassis.
        p.setTheme (p.themeIndex.load(), ! p.invertChassis.load());
        themeChanged();
    }
    else if (n == 2)
    {
        if (auto* midiOut = p.parameters.getParameter ("midiout"))
        {
            // The gesture brackets the change so the host sees one complete user edit. The value
            // is normalised, so anything above 0.5 counts as on and is switched to 0.
            midiOut->beginChangeGesture();
            midiOut->setValueNotifyingHost (midiOut->getValue() > 0.5f ? 0.0f : 1.0f);
            midiOut->endChangeGesture();
        }
    }
    else if (n == 3)
        desktop().reveal (ql::exportsFolder());
    else if (n == 4)
        desktop().reveal (ql::sessionsFolder());
    else if (n == faceMenus::aboutItem)
        showAboutBox();
    else if (n >= 101)
    {
        // Undoes the offset from settings(): 160 becomes 0.6 and 215 becomes 1.15. This range is
        // tested last, after the small ids.
        if (auto* editor = findEditor())
            editor->setWindowScale ((float) (n - 100) / 100.0f);
    }
}

void Content::onHelpMenuResult (int n)
{
    if (n == faceMenus::helpAboutItem)
        showAboutBox();
}

void Content::onPromptIdeasMenuResult (int n)
{
    const auto& ideas = faceMenus::promptIdeaTexts();
    // Ids start at 1, and 0, which JUCE reports for a dismissed menu, falls outside the range.
    if (n >= 1 && n <= ideas.size())
        setPromptTextAsTyped (ideas[n - 1]);
}

void Content::onKeyMenuResult (int n)
{
    auto& p = *ui.processor;
    if (n == 1)
        p.setKeyAuto (! p.session.keyAuto);
    else if (n >= 100 && n <= 111)
        p.setKey (n - 100, true);
    else if (n >= 200 && n <= 211)
        p.setKey (n - 200, false);
    refresh();
}

void Content::onBarsMenuResult (int n)
{
    // Drops 0 from a dismissed menu, which would otherwise be stored as a length of no bars.
    if (n < 1 || n > 8)
        return;
    ui.processor->applyEdit (setBarsEdit (n), true);
    refresh();
}

void Content::onTempoMenuResult (int n)
{
    auto& p = *ui.processor;
    if (n == 1)
        p.applyEdit (followHostTempoEdit(), true);
    else if (n == 2)
        p.applyEdit (styleTempoEdit(), true);
    else if (n > 1000)
        p.applyEdit (setTempoEdit ((double) (n - 1000)), true);
    refresh();
}

void Content::onSeedMenuResult (int n)
{
    if (n == 1)
        ui.processor->applyEdit (toggleSeedLockEdit(), true);
    else if (n == 2)
        showSeedDialog();
    refresh();
}

void Content::onLibraryMenuResult (int n, const std::vector<ql::SoundSource>& list, int track)
{
    // The upper bound repeats the cap used when the menu was built, so list is not read past its
    // end and the special ids fall through.
    if (n >= 1 && n <= juce::jmin ((int) list.size(), faceMenus::maxSoundSources))
    {
        ui.processor->setSoundSource (track, list[(size_t) n - 1]);
        refresh();
    }
    else if (n == faceMenus::revealLibraryItem)
        desktop().reveal (ql::libraryFolder());
}
} // namespace qlui
