#include "editor/look/MappedImage.h"

#include <cstring>
#include <new>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

namespace qlui
{
#if JUCE_LINUX
namespace
{
// A software image's pixels, laid out as JUCE's own, in an anonymous mapping.
class MappedPixelData : public juce::ImagePixelData
{
public:
    MappedPixelData (juce::Image::PixelFormat format, int w, int h)
        : ImagePixelData (format, w, h),
          pixelStride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          lineStride ((pixelStride * juce::jmax (1, w) + 3) & ~3),
          bytes ((size_t) lineStride * (size_t) juce::jmax (1, h))
    {
        // A fresh anonymous mapping reads as zeros: the image starts cleared either way. Every
        // picture of this kind is painted whole, so its pages are taken at once, not a fault a page.
        memory = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
    }

    ~MappedPixelData() override { munmap (memory, bytes); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = static_cast<juce::uint8*> (memory) + offset;
        bitmap.size = bytes - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new MappedPixelData (pixelFormat, width, height);
        std::memcpy (copy->memory, memory, bytes);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<MappedImageType>(); }

private:
    const int pixelStride, lineStride;
    const size_t bytes;
    void* memory = nullptr;
};
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool) const
{
    return *new MappedPixelData (format, width, height);
}
#else
juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool) const
{
    // Cleared either way, as a fresh mapping is.
    return juce::SoftwareImageType().create (format, width, height, true);
}
#endif

int MappedImageType::getTypeID() const
{
    return 0x514d4150; // none of JUCE's own
}
} // namespace qlui
