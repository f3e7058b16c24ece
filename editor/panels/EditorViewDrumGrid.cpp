#include "editor/panels/EditorView.h"

// Drum-grid rows and handling.
