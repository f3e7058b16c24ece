// Host state blobs through setStateInformation. Inputs that do not start with the magic
// are also framed as a blob, so the fuzzer reaches the XML without guessing the header.
#include "tests/fuzz/FuzzSupport.h"
#include "processor/QueldProcessor.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::initialise();
    static auto* processor = new QueldProcessor(); // one instrument across all inputs

    if (size >= 4 && std::memcmp (data, "VC2!", 4) == 0)
    {
        processor->setStateInformation (data, (int) size);
    }
    else
    {
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) size);
        blob.write (data, size);
        blob.writeByte (0);
        processor->setStateInformation (blob.getData(), (int) blob.getDataSize());
    }

    qlfuzz::requireSane (processor->session);
    for (const char* id : { "master", "moodx", "moody", "midiout" })
        qlfuzz::require (std::isfinite (processor->parameters.getRawParameterValue (id)->load()));

    juce::MemoryBlock out;
    processor->getStateInformation (out);
    return 0;
}
