#include "processor/QueldProcessor.h"

// Placeholder until the play snapshot lands: nothing reaches the audio thread yet.
void QueldProcessor::publishPlayState()
{
}
