#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <type_traits>

#include "image/rgba_image.h"

namespace quibex {

struct IconDeleter {
    void operator()(HICON icon) const {
        if (icon != nullptr)
            DestroyIcon(icon);
    }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// An icon with the picture's alpha: a 32-bit top-down DIB section as its colour and an empty
// mask (with an alpha channel the mask is not used). Throws ImageError when Windows refuses.
IconHandle make_icon_handle(const RgbaImage& image);

// A notification-area icon from a picture file by the shared loading rules (the grey fallback
// for a missing or broken file), scaled down to the small-icon size of the display so that the
// shell does not shrink it with a coarse filter.
IconHandle load_notification_icon(const std::filesystem::path& path);

}  // namespace quibex
