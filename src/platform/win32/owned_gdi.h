// Owners of GDI objects and user-interface resources that the windows of ours create: fonts,
// bitmaps, memory device contexts, cursors.
#pragma once

#include "platform/owned.h"

#include <windows.h>

namespace vesk::platform {

template <typename T> void deleteGdiObject(T object) { DeleteObject(object); }
using OwnedFont = Owned<HFONT, deleteGdiObject<HFONT>>;
using OwnedBitmap = Owned<HBITMAP, deleteGdiObject<HBITMAP>>;

inline void deleteMemoryDc(HDC dc) { DeleteDC(dc); }
using OwnedMemoryDc = Owned<HDC, deleteMemoryDc>; // from CreateCompatibleDC, never GetDC

using OwnedCursor = Owned<HCURSOR, DestroyCursor>;

} // namespace vesk::platform
