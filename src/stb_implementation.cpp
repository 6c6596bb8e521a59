// The one translation unit that compiles stb's decoder and PNG writer, always optimised:
// they take nearly all of a run's time.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image.h"
#include "stb_image_write.h"
