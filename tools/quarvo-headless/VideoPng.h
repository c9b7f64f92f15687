// The video chip's four viewer pictures (tiles, background map, sprites, palette) as PNG files.
#pragma once

#include <string>

#include "machine/VideoDecoding.h"

namespace quarvo {

// Writes PREFIX-tiles.png, -background.png, -sprites.png and -palette.png, each safely (temporary
// file and rename). Empty on success, else what failed; files already written stay.
std::string writeVideoPngs(const std::string& prefix, const video::VideoState& state);

}  // namespace quarvo
