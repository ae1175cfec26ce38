#pragma once

#include "content/output.h"

namespace content {

// Each writes one kind of content under the output root.
void generate_characters(Output& out);
void generate_effects(Output& out);
void generate_items(Output& out);
void generate_ui(Output& out);
void generate_furniture(Output& out);
void generate_tilesets(Output& out);
void generate_sounds(Output& out);
void generate_music(Output& out);
void generate_maps(Output& out);
void generate_shaders(Output& out);

}  // namespace content
