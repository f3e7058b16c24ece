#pragma once

namespace ql::syn
{
// A loaded audio file (placeholder until the synthesiser lands).
struct Sample
{
};
}
