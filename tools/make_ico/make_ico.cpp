// quibex-make-ico <out.ico> <picture.png>...: one ICO entry per picture, in the order given.
// Each size is drawn on its own by the icon script; scaling one big picture down would blur
// the small entries.
#include <exception>
#include <iostream>
#include <vector>

#include "image/ico_writer.h"
#include "image/icon_image.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quibex-make-ico <out.ico> <picture.png>...\n";
        return 2;
    }
    try {
        std::vector<quibex::RgbaImage> entries;
        for (int i = 2; i < argc; ++i)
            entries.push_back(quibex::decode_image_file(argv[i]));
        quibex::write_ico(argv[1], entries);
    } catch (const std::exception& e) {
        std::cerr << "quibex-make-ico: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
