// The two layouts of the demo maps, each writing its maps into their slots.
#pragma once

#include "demo_content.h"

namespace demo {

// The towns and castles: slots 0 to 16 of "MAP.DAT" and "HEAP.DAT".
void lay_out_towns(demo_maps* maps);
// The world maps of the five periods and of the planets: slots 27 to 40 of "MAP.DAT", and the
// monsters of the first one in slot 27 of "HEAP.DAT".
void lay_out_worlds(demo_maps* maps);

}  // namespace demo
