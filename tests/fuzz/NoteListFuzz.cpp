// Any text through the note-list reader, and what it read back through the writer.
#include "tests/fuzz/FuzzSupport.h"
#include "engine/SessionTree.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::initialise();
    const auto* text = reinterpret_cast<const char*> (data);
    if (size == 0 || size > 1 << 20 || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    const auto notes = ql::notesFromText (juce::String::fromUTF8 (text, (int) size));
    qlfuzz::requireSane (notes);
    qlfuzz::requireSane (ql::notesFromText (ql::notesToText (notes)));
    return 0;
}
