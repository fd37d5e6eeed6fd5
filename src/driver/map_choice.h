// "--map": the maps a run draws, named by the row that --list prints or by name.
#pragma once

#include <cstdint>
#include <string_view>

#include "maps/map_catalogue.h"

// The rows chosen with --map are bits of a 32-bit set (run_settings::chosen_maps).
static_assert(map_count < 32);

// "u2.Legends" for "u2.Legends.bmp": a map's file name without the extension.
std::string_view map_file_stem(const map_entry* entry);
// "Legends", "BC.Towne_Linda": the stem without "u2.", as --map takes it.
std::string_view map_base_name(const map_entry* entry);

// The catalogue row that WHICH names: decimal digits for a row as --list numbers it, or,
// without regard to case, a base name ("Legends"), a file name with any of the endings the
// program writes ("u2.Legends.bmp", ".png", ".tmx") or a title ("B.C. Towne Linda"). -1
// after printing one line that says why (suggesting up to two near names) and where to see
// the rows and names.
int find_map_row(const char* which);
