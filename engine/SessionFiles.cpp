#include "processor/QueldProcessor.h"

// Placeholder until the demo sessions land: the default session stands in for demo 0.
void QueldProcessor::loadDemoSession (int)
{
    applyEdit ([] (ql::Session& s) { s = ql::Session(); }, true);
}
