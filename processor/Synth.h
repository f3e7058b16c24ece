#pragma once

#include "processor/Sample.h"

namespace ql::syn
{
// One track's synthesiser (placeholder until the synthesiser lands).
class Synth
{
};
}
