/*
 * Loads a splash picture through the system's OLE picture loader and draws it with GDI. loadFile
 * reads the whole file into process-heap memory; loadFromBuffer copies those bytes into a movable
 * global block, wraps it as a stream, and converts the loaded picture's HIMETRIC size to pixels at
 * the screen's current resolution. draw renders into an off-screen bitmap of the requested size
 * and copies that to the target, and renderToBitmap uses draw to fill a screen-compatible bitmap
 * at the picture's own size. Each load first releases the previous picture, so an instance holds
 * at most one.
 */
#include "splash/win32/splash_picture.h"

#include "platform/win32/owned_gdi.h"
#include "platform/win32/owned_handles.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide.h"
#include "splash/splash_geometry.h"

#include <cstring>
#include <memory>

namespace vesk {

namespace {

// Logical pixels per inch along each screen axis.
struct ScreenResolution {
    std::int32_t horizontal;
    std::int32_t vertical;
};

// The screen's logical pixels per inch, read afresh each time.
ScreenResolution screenResolution() {
    // A null window gives the whole screen's device context, which is released before returning.
    HDC screen = GetDC(nullptr);
    const ScreenResolution resolution{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return resolution;
}

// Matches the HeapAlloc in loadFile, so HeapBuffer frees the file buffer on every return path.
void freeFromProcessHeap(void* memory) { HeapFree(GetProcessHeap(), 0, memory); }
using HeapBuffer = platform::Owned<void*, freeFromProcessHeap>;

using platform::OwnedBitmap;
using platform::OwnedMemoryDc;

// A bitmap selected into a memory context for as long as this lives.
class Selection {
  public:
    // Keeps the previously selected object so the destructor can put it back, because a bitmap
    // still selected into a context cannot be deleted.
    Selection(HDC dc, HBITMAP bitmap) : dc_(dc), previous_(SelectObject(dc, bitmap)) {}
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

} // namespace

SplashPicture::~SplashPicture() { release(); }

// Drops the COM reference and zeroes all four sizes, so a failed load reports 0 × 0 and isLoaded
// turns false.
void SplashPicture::release() {
    if (picture_)
        picture_->Release();
    picture_ = nullptr;
    himetricWidth_ = himetricHeight_ = pixelWidth_ = pixelHeight_ = 0;
}

bool SplashPicture::loadFile(const WideString& path) {
    // Releasing first means any failure below leaves nothing loaded.
    release();
    const platform::OwnedHandle file(platform::validOrNull(CreateFileW(
        platform::wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file)
        return false;
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE)
        return false;
    const HeapBuffer buffer(HeapAlloc(GetProcessHeap(), 0, size));
    if (!buffer)
        return false;
    DWORD read = 0;
    // Zero bytes read, as from an empty file, counts as failure; only the count actually read is
    // passed on.
    if (!ReadFile(file.get(), buffer.get(), size, &read, nullptr) || read == 0)
        return false;
    return loadFromBuffer(static_cast<const std::uint8_t*>(buffer.get()), read);
}

bool SplashPicture::loadFromBuffer(const std::uint8_t* bytes, std::uint32_t count) {
    release();
    // A movable block is allocated, as a stream over global memory requires.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count);
    if (!block)
        return false;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(memory, bytes, count);
    // Unlocked before the stream takes the block over.
    GlobalUnlock(block);

    IStream* stream = nullptr; // frees the block when it is released
    // TRUE gives the block to the stream, so only this failure path frees it directly.
    if (FAILED(platform::createStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return false;
    }
    const HRESULT loaded = platform::oleLoadPicture(stream, static_cast<LONG>(count), FALSE, IID_IPicture,
                                                    reinterpret_cast<void**>(&picture_));
    if (FAILED(loaded) || !picture_) {
        // Cleared so that release never acts on a value the loader may have left behind after
        // failing.
        picture_ = nullptr;
        // Releasing the stream also frees the global block it owns.
        stream->Release();
        return false;
    }
    OLE_XSIZE_HIMETRIC himetricWidth = 0;
    OLE_YSIZE_HIMETRIC himetricHeight = 0;
    picture_->get_Width(&himetricWidth);
    picture_->get_Height(&himetricHeight);
    himetricWidth_ = himetricWidth;
    himetricHeight_ = himetricHeight;
    const ScreenResolution screen = screenResolution();
    // Pixel sizes depend on the screen's resolution at load time, while the HIMETRIC sizes are
    // kept as the loader reported them.
    pixelWidth_ = himetricToPixels(himetricWidth_, screen.horizontal);
    pixelHeight_ = himetricToPixels(himetricHeight_, screen.vertical);
    // The sizes are read before the stream is released; picture_ stays loaded.
    stream->Release();
    return true;
}

bool SplashPicture::draw(HDC target, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) const {
    if (!picture_)
        return false;
    // The bitmap is sized cx × cy and is compatible with the target, so any scaling happens in
    // Render and the copy is one-to-one.
    const OwnedBitmap bitmap(CreateCompatibleBitmap(target, cx, cy));
    const OwnedMemoryDc memory(CreateCompatibleDC(target));
    if (!bitmap || !memory)
        return false;
    // Declared after bitmap and memory, so it is destroyed first and deselects the bitmap before
    // either of them is deleted.
    const Selection selected(memory.get(), bitmap.get());
    const ScreenResolution screen = screenResolution();
    // The source extent is rebuilt from the pixel size at the current resolution, not from the
    // stored HIMETRIC size.
    const std::int32_t sourceWidth = pixelsToHimetric(pixelWidth_, screen.horizontal);
    const std::int32_t sourceHeight = pixelsToHimetric(pixelHeight_, screen.vertical);
    // HIMETRIC runs bottom-up: starting at the top edge with a negative height draws it upright.
    if (FAILED(picture_->Render(memory.get(), 0, 0, cx, cy, 0, himetricHeight_, sourceWidth, -sourceHeight, nullptr)))
        return false;
    // Copies the finished off-screen picture onto the target in one step.
    BitBlt(target, x, y, cx, cy, memory.get(), 0, 0, SRCCOPY);
    return true;
}

bool renderToBitmap(const SplashPicture& picture, platform::OwnedBitmap& bitmap) {
    // Resetting first releases the old bitmap even when creating the new one fails.
    bitmap.reset();
    HDC screen = GetDC(nullptr);
    // The bitmap is made compatible with the screen and not with the memory context, whose initial
    // bitmap is monochrome.
    bitmap.reset(CreateCompatibleBitmap(screen, picture.width(), picture.height()));
    ReleaseDC(nullptr, screen);
    // A null argument makes the memory context compatible with the screen.
    const OwnedMemoryDc memory(CreateCompatibleDC(nullptr));
    if (!memory)
        return false;
    const Selection selected(memory.get(), bitmap.get());
    // Drawn at the picture's own pixel size, so no scaling takes place; draw renders into its own
    // bitmap and copies the result into this one.
    return picture.draw(memory.get(), 0, 0, picture.width(), picture.height());
}

} // namespace vesk
