#include "processor/QueldProcessor.h"
#include "processor/Export.h"

namespace ql
{
juce::File exportsFolder()
{
    auto folder = userDataFolder().getChildFile ("Exportados");
    (void) folder.createDirectory();
    return folder;
}

juce::File dragFolder()
{
    auto folder = userDataFolder().getChildFile ("Arrastre");
    (void) folder.createDirectory();
    return folder;
}

juce::String fileSafeName (const juce::String& text)
{
    juce::String cleaned;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            continue;
        cleaned += c == ' ' ? juce::juce_wchar ('_') : c;
    }

    cleaned = juce::File::createLegalFileName (cleaned);

    if (cleaned.containsOnly ("."))
        return {};
    return cleaned;
}

namespace
{
// FileOutputStream appends to an existing file: delete it, then truncate what is opened, so
// the file holds exactly what is written even when the delete failed.
std::unique_ptr<juce::FileOutputStream> openReplacing (const juce::File& file)
{
    if (file.exists())
        (void) file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (stream->failedToOpen())
        return {};

    if (! stream->setPosition (0) || stream->truncate().failed())
        return {};
    return stream;
}
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    auto stream = openReplacing (file);
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns and closes the stream

    const bool ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();
    return ok;
}

bool writeMidiFile (const juce::File& file, const juce::MidiFile& midi)
{
    auto stream = openReplacing (file);
    if (stream == nullptr)
        return false;

    const bool ok = midi.writeTo (*stream, 1);
    stream->flush();
    return ok && stream->getStatus().wasOk();
}
}
