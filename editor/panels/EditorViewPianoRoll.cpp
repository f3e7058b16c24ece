#include "editor/panels/EditorView.h"

// Piano-roll mouse and key handling.
