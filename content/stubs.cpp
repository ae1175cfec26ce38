/*
 * Defines seven generator entry points with empty bodies; calling them leaves the Output
 * untouched.
 */
#include "content/generators.h"
namespace content {
void generate_effects(Output&) {}
void generate_items(Output&) {}
void generate_ui(Output&) {}
void generate_furniture(Output&) {}
void generate_sounds(Output&) {}
void generate_music(Output&) {}
void generate_shaders(Output&) {}
}
