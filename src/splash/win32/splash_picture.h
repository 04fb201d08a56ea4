// A picture file decoded by the system's OLE picture loader, sized in screen pixels.
#pragma once

#include "core/text.h"
#include "platform/win32/owned_gdi.h"

#include <windows.h>
// after windows.h, which it needs
#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>

namespace vesk {

class SplashPicture {
  public:
    SplashPicture() = default;
    SplashPicture(const SplashPicture&) = delete;
    SplashPicture& operator=(const SplashPicture&) = delete;
    virtual ~SplashPicture();

    // Reads the whole file and loads it; false (sizes 0) for a missing, empty or undecodable file.
    virtual bool loadFile(const WideString& path);
    // Loads a picture of any format the system's loader knows from bytes in memory.
    virtual bool loadFromBuffer(const std::uint8_t* bytes, std::uint32_t count);
    virtual bool isLoaded() const { return picture_ != nullptr; }
    virtual std::int32_t width() const { return pixelWidth_; }
    virtual std::int32_t height() const { return pixelHeight_; }
    // Draws the whole picture scaled to cx × cy with its top-left corner at x, y.
    virtual bool draw(HDC target, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) const;

  private:
    void release();

    IPicture* picture_ = nullptr; // owned reference
    std::int32_t himetricWidth_ = 0;
    std::int32_t himetricHeight_ = 0;
    std::int32_t pixelWidth_ = 0;
    std::int32_t pixelHeight_ = 0;
};

// Replaces the slot's bitmap with a new screen-compatible one of the picture's pixel size that
// holds the drawn picture; false when nothing could be drawn into it.
bool renderToBitmap(const SplashPicture& picture, platform::OwnedBitmap& bitmap);

} // namespace vesk
