#include "engine/SessionFiles.h"
#include "engine/AtomicFileWrite.h"
#include "engine/RegularFileRead.h"
#include "engine/GenerationCommands.h"
#include "engine/SessionTree.h"
#include "engine/StoredXml.h"
#include "processor/QueldProcessor.h"

#include <algorithm>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace ql
{
const DemoSession kDemoSessions[kNumDemoSessions] = {
    { "PERREO TRISTE", 1, 9, true, 95.0, "guitarra ac\xc3\xbastica triste, arpegio lento con eco", 4821 },
    { "TRAP OSCURO", 0, 1, true, 140.0, "piano oscuro con 808", 1203 },
    { "DEMBOW CALLEJERO", 2, 7, true, 118.0, "dembow con guitarra r\xc3\xa1pida", 777 },
    { "R&B NOCTURNO", 3, 3, true, 85.0, "piano el\xc3\xa9" "ctrico suave", 909 },
    { "DRILL FR\xc3\x8dO", 4, 6, true, 142.0, "campanas oscuras", 3131 },
    { "AFRO SUNSET", 5, 5, false, 105.0, "guitarra el\xc3\xa9" "ctrica alegre", 2024 },
    { "LO-FI LLUVIA", 6, 0, false, 82.0, "piano suave lento", 88 },
    { "POP RADIO", 7, 7, false, 110.0, "guitarra ac\xc3\xbastica rasgueo alegre", 515 },
    { "CUMBIA SONIDERA", 8, 2, true, 96.0, "\xc3\xb3rgano y guiro", 1960 },
    { "HOUSE CLUB", 9, 9, true, 124.0, "synth stab", 4040 },
    { "SALSA BRAVA", 10, 0, true, 95.0, "piano montuno", 1971 },
    { "CORRIDO TUMBADO", 11, 4, true, 128.0, "requinto melod\xc3\xad" "a triste", 2121 },
};

namespace
{
const char* const kExtension = ".queld";

// Names that Windows reserves for devices, with or without an extension.
bool isDeviceName (const juce::String& fileName)
{
    const auto base = fileName.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    static const char* const reserved[] = { "CON", "PRN", "AUX", "NUL" };
    for (auto* r : reserved)
        if (base == r)
            return true;
    if (base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")))
        return base[3] >= '0' && base[3] <= '9';
    return false;
}

// A regular file, not a folder, a named pipe or a device: opening those may block for ever
// or never end.
bool isRegularFile (const juce::File& f)
{
   #if JUCE_WINDOWS
    return f.existsAsFile();
   #else
    struct stat st {};
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
   #endif
}

// What a save that was cut short by an earlier version left behind: JUCE's temporary file,
// named after the target with "_temp" and a hexadecimal number (7 or 8 digits nearly always).
bool isOldPartialSave (const juce::String& fileName)
{
    const auto stem = fileName.upToLastOccurrenceOf (".", false, false);
    const int at = stem.lastIndexOf ("_temp");
    if (at < 0)
        return false;
    const auto digits = stem.substring (at + 5);
    return (digits.length() == 7 || digits.length() == 8) && digits.containsOnly ("0123456789abcdef");
}

// Reads a regular file of at most maxBytes whole; a larger one reads as nothing.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    return readRegularFileStart (file, maxBytes + 1, data) && (juce::int64) data.getSize() <= maxBytes;
}
} // namespace

juce::StringArray demoSessionNames()
{
    juce::StringArray names;
    for (const auto& d : kDemoSessions)
        names.add (juce::String::fromUTF8 (d.name));
    return names;
}

juce::File sessionsFolder()
{
    auto folder = userDataFolder().getChildFile ("Sesiones");
    (void) folder.createDirectory();
    return folder;
}

juce::Array<juce::File> listSessionFiles()
{
    juce::Array<juce::File> files;
    (void) removeStalePartialWrites (sessionsFolder());
    for (const auto& entry : juce::RangedDirectoryIterator (sessionsFolder(), false, "*",
                                                            juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto& f = entry.getFile();
        if (f.getFileExtension().equalsIgnoreCase (kExtension) && ! isOldPartialSave (f.getFileName())
            && isRegularFile (f))
            files.add (f);
    }

    // juce::File orders by case-sensitive path on Linux; the list is ordered ignoring case,
    // with the exact path only breaking ties so the order is always the same.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const int c = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        return c != 0 ? c < 0 : a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
    return files;
}

juce::File sessionFileForName (const juce::String& typedName)
{
    auto name = juce::File::createLegalFileName (typedName.trim());

    // Control characters are not allowed on Windows and sessions travel between machines.
    juce::String visible;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 32 && *p != 127)
            visible += *p;
    name = visible.trim();

    // Never a hidden file, nor a name that reads as a home folder.
    while (name.startsWithChar ('~') || name.startsWithChar ('.'))
        name = name.substring (1).trimStart();

    // Shortened until the file name, and the temporary file it is first written to (name,
    // "_", 8 hex digits, ".part"), fit the 255 bytes or UTF-16 units a file name may have, and
    // on Windows the 259 units of a whole path. The reserve is kept as it was when temporary
    // files were a little longer, so long names keep the files they were saved to.
    const auto folder = sessionsFolder();
    const int reserve = juce::jmax (5 + 8 + (int) std::strlen (kExtension), kPartialWriteExtraChars);
    auto utf16Units = [] (const juce::String& s)
    {
        return (int) (juce::CharPointer_UTF16::getBytesRequiredFor (s.getCharPointer()) / 2);
    };
    auto fits = [&] (const juce::String& n)
    {
        if ((int) n.getNumBytesAsUTF8() + reserve > 255 || utf16Units (n) + reserve > 255)
            return false;
       #if JUCE_WINDOWS
        if (utf16Units (folder.getFullPathName()) + 1 + utf16Units (n) + reserve > 259)
            return false;
       #endif
        return true;
    };
    while (name.isNotEmpty() && ! fits (name))
        name = name.dropLastCharacters (1);
    name = name.trimEnd();

    if (name.isEmpty() || isDeviceName (name))
        return {};

    // Built from the folder's path so nothing in the name ("~", "..") can be read as a
    // path of its own; the parent check makes sure of it.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name + kExtension);
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

juce::String upperCaseSpanish (const juce::String& text)
{
    static const char* const pairs[][2] = {
        { "\xc3\xa1", "\xc3\x81" }, { "\xc3\xa9", "\xc3\x89" }, { "\xc3\xad", "\xc3\x8d" },
        { "\xc3\xb3", "\xc3\x93" }, { "\xc3\xba", "\xc3\x9a" }, { "\xc3\xb1", "\xc3\x91" },
        { "\xc3\xbc", "\xc3\x9c" },
    };
    auto s = text;
    for (const auto& p : pairs)
        s = s.replace (juce::String::fromUTF8 (p[0]), juce::String::fromUTF8 (p[1]));
    return s.toUpperCase();
}

SessionEdit editReplaceSession (Session loaded)
{
    return [loaded = std::move (loaded)] (Session& s)
    {
        const int sel = s.sel;
        s = loaded;
        s.sel = sel;
    };
}
} // namespace ql

//==============================================================================
bool QueldProcessor::saveSession (const juce::String& typedName)
{
    const auto file = ql::sessionFileForName (typedName);
    // A folder of that name is never replaced, whatever the system's file replacement would do
    // with it (under Wine it removes the folder and all it holds).
    if (file == juce::File() || file.isDirectory())
        return false;

    auto tree = ql::sessionToValueTree (session);
    tree.setProperty ("name", ql::upperCaseSpanish (typedName.trim()), nullptr);

    // Written whole beside the target and moved over it only when every byte is on the disk,
    // so a failed write (a full disk among them) leaves the previous file as it was.
    bool written = false;
    if (const auto xml = tree.createXml())
    {
        juce::MemoryOutputStream text;
        xml->writeTo (text);
        written = ql::replaceFileAtomically (file, text.getData(), text.getDataSize());
    }

    // The session takes the saved name only when the file holds it.
    if (written)
    {
        const juce::ScopedLock sl (sessionLock);
        session.name = tree.getProperty ("name").toString();
    }

    changeCounter.fetch_add (1);
    if (written)
        tellHostSessionChanged();
    return written;
}

bool QueldProcessor::loadSessionFile (const juce::File& file)
{
    // Far above any session the instrument writes; a larger file is not read into memory.
    constexpr juce::int64 kMaxSessionFileBytes = 64 * 1024 * 1024;

    // Only a regular file, read with a bound whatever size the file system reported.
    juce::MemoryBlock data;
    if (file == juce::File() || ! ql::readRegularFile (file, kMaxSessionFileBytes, data) || data.getSize() == 0)
        return false;

    std::unique_ptr<juce::XmlElement> xml;
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        xml = ql::parseStoredXml (juce::String::createStringFromData (bytes, (int) size));
    else if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        xml = ql::parseStoredXml (reinterpret_cast<const char*> (bytes) + 3, size - 3);
    else
        xml = ql::parseStoredXml (reinterpret_cast<const char*> (bytes), size);

    if (xml == nullptr)
        return false;

    ql::Session loaded;
    if (! ql::sessionFromValueTree (ql::storedXmlToTree (*xml), loaded))
        return false;

    applyEdit (ql::editReplaceSession (std::move (loaded)), true);
    return true;
}

void QueldProcessor::loadDemoSession (int index)
{
    const auto& demo = ql::kDemoSessions[juce::jlimit (0, ql::kNumDemoSessions - 1, index)];

    pushUndo();
    const int sel = session.sel;

    {
        ql::Session s;
        s.name = juce::String::fromUTF8 (demo.name);
        s.style = demo.style;
        s.key = demo.key;
        s.minor = demo.minor;
        s.bpm = demo.bpm;
        s.prompt = juce::String::fromUTF8 (demo.prompt);
        s.seed = demo.seed;
        s.keyAuto = false;
        s.seedLock = true;
        s.sel = sel;

        const juce::ScopedLock sl (sessionLock);
        session = std::move (s);
    }

    const auto undoBefore = undoStack;

    {
        const juce::ScopedLock sl (sessionLock);
        session.sel = 0;
    }
    generateAll();
    {
        const juce::ScopedLock sl (sessionLock);
        session.seedLock = false;
        session.sel = sel;
    }

    // The composing inside pushed a step of its own; the demo load is one step.
    undoStack = undoBefore;

    changeCounter.fetch_add (1);
    publishPlayState();
    tellHostSessionChanged();
}

void QueldProcessor::randomSession()
{
    pushUndo();
    const int sel = session.sel;

    {
        auto& random = ql::threadRandom();
        ql::Session s;
        s.style = random.nextInt (ql::kNumStyles);
        s.key = random.nextInt (12);
        s.minor = random.nextFloat() < 0.72f;
        s.bpm = (double) (ql::kStyleTempo[s.style] + random.nextInt (7) - 3);
        s.energy = 0.45f + 0.45f * random.nextFloat();
        s.cplx = 0.25f + 0.5f * random.nextFloat();
        s.creat = 0.4f + 0.5f * random.nextFloat();
        s.name = juce::String::fromUTF8 ("SESI\xc3\x93N ALEATORIA");
        s.keyAuto = false;
        s.sel = sel;

        const juce::ScopedLock sl (sessionLock);
        session = std::move (s);
    }

    const auto undoBefore = undoStack;
    generateAll();
    undoStack = undoBefore;
    tellHostSessionChanged();
}

void QueldProcessor::stepSession (int direction)
{
    const auto names = ql::demoSessionNames();
    const auto files = ql::listSessionFiles();
    const int total = names.size() + files.size();

    int a = names.indexOf (session.name); // exact, letter case included
    if (a < 0)
        for (int i = 0; i < files.size(); ++i)
            if (files[i].getFileNameWithoutExtension().equalsIgnoreCase (session.name))
                a = names.size() + i; // the last match wins

    // A file that cannot be loaded is stepped over, in the same direction, up to the next
    // one that loads; the demos always do.
    const int step = direction < 0 ? -1 : 1;
    int idx = (total + ((a >= 0 ? a + direction : 0) % total)) % total;
    for (int tries = 0; tries < total; ++tries)
    {
        if (idx < names.size())
        {
            loadDemoSession (idx);
            return;
        }
        if (loadSessionFile (files[idx - names.size()]))
            return;
        idx = (idx + step + total) % total;
    }
}
