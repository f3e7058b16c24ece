// XML text, as a session file holds it, through the session reader.
#include "tests/fuzz/FuzzSupport.h"
#include "engine/SessionTree.h"
#include "engine/StoredXml.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::initialise();
    auto xml = ql::parseStoredXml (reinterpret_cast<const char*> (data), size);
    if (xml == nullptr)
        return 0;

    ql::Session s;
    if (ql::sessionFromValueTree (ql::storedXmlToTree (*xml), s))
    {
        qlfuzz::requireSane (s);
        (void) ql::sessionToValueTree (s).createXml()->toString();
    }
    return 0;
}
