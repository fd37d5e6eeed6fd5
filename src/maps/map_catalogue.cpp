#include "maps/map_catalogue.h"

// Rows are drawn and written in this order. MAP.DAT slots 0-16 are the towns and 27-40 the
// world maps; a HEAP.DAT table sits in the same slot as its grid (heap offset = map offset / 8).
const map_entry map_catalogue[map_count] = {
    {0, 1, 110592, 13824, 0, 0, "u2.Legends.bmp", "Legends"},
    {-1, 0, 53248, 6656, 0, 0, "u2.Legends.Minax's_Castle.bmp", "Legends Minax's Castle"},
    {1, 1, 114688, -1, 0, 0, "u2.Pangea.bmp", "Pangea"},
    {-1, 0, 0, 0, 0, 0, "u2.Pangea.Baradin's_Town.bmp", "Pangea Baradin's Town"},
    {2, 1, 118784, -1, 0, 0, "u2.BC.bmp", "B.C."},
    {-1, 0, 4096, 512, 0, 0, "u2.BC.Le_Jester.bmp", "B.C. Le Jester"},
    {-1, 0, 32768, 4096, 0, 0, "u2.BC.Towne_Linda.bmp", "B.C. Towne Linda"},
    {-1, 0, 57344, 7168, 0, 0, "u2.BC.British's_Castle.bmp", "B.C. British's Castle"},
    {3, 1, 122880, -1, 0, 0, "u2.AD.bmp", "A.D."},
    {-1, 0, 8192, 1024, 0, 0, "u2.AD.Port_Bonifice.bmp", "A.D. Port Bonifice"},
    {-1, 0, 36864, 4608, 0, 0, "u2.AD.New_San_Antonio.bmp", "A.D. New San Antonio"},
    {-1, 0, 61440, 7680, 0, 0, "u2.AD.British's_Castle.bmp", "A.D. British's Castle"},
    {4, 1, 126976, -1, 0, 0, "u2.Aftermath.bmp", "Aftermath"},
    {-1, 0, 12288, 1536, 0, 0, "u2.Aftermath.Pirate's_Harbor.bmp", "Aftermath Pirate's Harbor"},
    {-1, 1, 131072, -1, 128, 0, "u2.Mercury.bmp", "Mercury"},
    {-1, 1, 135168, -1, 128, 0, "u2.Venus.bmp", "Venus"},
    {-1, 1, 139264, -1, 144, 0, "u2.Mars.bmp", "Mars"},
    {-1, 0, 40960, 5120, 144, 0, "u2.Mars.Towne_Mary.bmp", "Mars Towne Mary"},
    {-1, 1, 143360, -1, 144, 0, "u2.Jupiter.bmp", "Jupiter"},
    {-1, 0, 16384, 2048, 144, 0, "u2.Jupiter.Village.bmp", "Jupiter Village"},
    {-1, 1, 147456, -1, 144, 0, "u2.Saturn.bmp", "Saturn"},
    {-1, 1, 151552, -1, 144, 0, "u2.Uranus.bmp", "Uranus"},
    {-1, 0, 20480, 2560, 144, 0, "u2.Uranus.New_Jester.bmp", "Uranus New Jester"},
    {-1, 1, 155648, -1, 144, 0, "u2.Neptune.bmp", "Neptune"},
    {-1, 0, 24576, 3072, 144, 0, "u2.Neptune.Computer_Camp.bmp", "Neptune Computer Camp"},
    {-1, 1, 159744, -1, 144, 1, "u2.Pluto.bmp", "Pluto"},
    {-1, 0, 28672, 3584, 144, 0, "u2.Pluto.Tommersville.bmp", "Pluto Tommersville"},
    {-1, 0, 45056, 5632, 144, 0, "u2.Pluto.Town_Makler.bmp", "Pluto Town Makler"},
    {-1, 1, 163840, -1, 144, 0, "u2.X.bmp", "X"},
    {-1, 0, 49152, 6144, 144, 0, "u2.X.Towne_Basko.bmp", "X Towne Basko"},
    {-1, 0, 65536, 8192, 144, 0, "u2.X.Ozy's_Palace.bmp", "X Ozy's Palace"},
};

// Four door cells (column, row) per time period, indexed by map_entry::period.
const door_position time_doors[period_count][doors_per_period] = {
    {{29, 56}, {31, 56}, {33, 56}, {35, 56}},  // Legends
    {{34, 8}, {47, 28}, {20, 37}, {36, 56}},   // Pangea
    {{16, 16}, {19, 52}, {42, 24}, {48, 24}},  // B.C.
    {{28, 12}, {33, 23}, {20, 52}, {56, 52}},  // A.D.
    {{8, 11}, {18, 23}, {52, 24}, {50, 34}},   // Aftermath
};

// NPC entries 0-3: column, row, two unused bytes, tile, three unused bytes.
const uint8_t fixed_npc_table[4 * npc_entry_size] = {
    9,  40, 0, 0, 48, 0, 0, 0,  //
    50, 46, 0, 0, 48, 0, 0, 0,  //
    15, 47, 0, 0, 47, 0, 0, 0,  //
    61, 61, 0, 0, 48, 0, 0, 0,
};
