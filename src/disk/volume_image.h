// The image file of an open volume, for saving: in the container it was read from, or in
// another one.
#pragma once

#include "disk/disk_container.h"
#include "disk/fat_volume.h"

// Builds the image file of the volume as its sectors are now. With target null (or the kind it
// was read as) every byte but the sectors' data stays as read: the container's header, sector
// order, flags and track table; otherwise the sectors go into a new container of that kind.
// 0, or -1 after printing why (name stands for the image in the messages).
int fat_volume_build_image(const fat_volume* volume, const container_kind* target, const char* name,
                           container_image* out);
