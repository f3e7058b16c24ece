#pragma once

#include <juce_core/juce_core.h>

namespace qlui::writeFailure
{
// What the window says when a save or an export could not write its files.
inline juce::String saveTitle() { return juce::String::fromUTF8 ("Guardar sesi\xc3\xb3n"); }
inline juce::String saveMessage() { return juce::String::fromUTF8 ("No se pudo guardar la sesi\xc3\xb3n."); }
inline juce::String exportTitle() { return "Exportar"; }
inline juce::String exportMessage() { return "No se pudieron escribir todos los archivos."; }
} // namespace qlui::writeFailure
