#include "editor/face/Logo.h"

namespace qlui
{
juce::Image logoImage()
{
    return {};
}
} // namespace qlui
