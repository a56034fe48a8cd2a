// The one translation unit that compiles the bodies of the header-only picture libraries.

// A corrupt header can claim a picture of millions of pixels per side; nothing this program
// shows is larger than this, so such a file is refused before any memory is taken for it.
#define STBI_MAX_DIMENSIONS 8192
#define STBI_NO_STDIO  // files are read through std::filesystem so that wide paths work on Windows
// The pictures are PNG files; the other decoders would only widen what a bad file can reach.
#define STBI_ONLY_PNG
// The SSE2 paths pass shift counts that GCC accepts as constants only when optimising.
#define STBI_NO_SIMD
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
