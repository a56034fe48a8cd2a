#include "gui/qt/qt_icon.h"

#include <QImage>
#include <QPixmap>

#include "common/path_text.h"
#include "image/icon_image.h"

namespace quibex {

QIcon load_tray_icon(const std::string& path) {
    const RgbaImage picture = load_icon_image(utf8_path(path));
    const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                       QImage::Format_RGBA8888);
    // copy(): the QImage above only borrows the pixels of `picture`.
    return QIcon(QPixmap::fromImage(image.copy()));
}

}  // namespace quibex
