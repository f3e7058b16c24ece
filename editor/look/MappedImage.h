#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qlui
{
// Images whose pixels live in pages of their own, given back to the system the moment the
// image goes. The face's large pictures (a frame is megabytes) use it: from malloc, a freed
// picture of that size raises glibc's threshold for mapping memory, after which pictures of
// that size come from the heap, and the heap keeps their pages when they are freed. Elsewhere
// than Linux the allocator already gives blocks this large back, and these are software images
// (cleared, as a fresh mapping is).
class MappedImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};
} // namespace qlui
