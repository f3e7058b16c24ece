#pragma once

// Everything the panels paint with.
#include "editor/look/Fonts.h"
#include "editor/look/FallbackTypeface.h"
#include "editor/look/Palette.h"
#include "editor/look/TrackedText.h"
#include "editor/look/LookAndFeel.h"
#include "editor/look/Theme.h"
#include "editor/look/Painting.h"
#include "editor/look/Labels.h"
