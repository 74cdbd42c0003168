// The engine's one copy of stb_image's implementation; every other file includes the header only.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
