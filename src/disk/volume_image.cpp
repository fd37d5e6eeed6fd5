/*
 * Turns an open volume back into container bytes: with no target kind, or a target of the same
 * family as the container read, the file as read is written back with the volume's linear sectors;
 * otherwise a new container of the target kind is built from the read container's geometry and
 * those sectors.
 */
#include "disk/volume_image.h"

namespace {

// NFD r1 is written back as r1; asked for by name ("nfd") either revision is the same kind.
bool same_kind(container_kind read, container_kind target) {
    const auto family = [](container_kind kind) {
        // nfd1 is folded into nfd0, so either revision compares equal to the other.
        return kind == container_kind::nfd1 ? container_kind::nfd0 : kind;
    };
    return family(read) == family(target);
}

}  // namespace

int fat_volume_build_image(const fat_volume* volume, const container_kind* target, const char* name,
                           container_image* out) {
    *out = {};
    const disk_container* container = &volume->container;
    // Logical sector 0 either way: header_offset is 0 when image is a linear copy.
    const uint8_t* linear = volume->image + volume->header_offset;
    if (target == nullptr || same_kind(container->kind, *target)) {
        const bool copied = volume->container_file != nullptr;
        // When the sectors were copied into linear order, the file as read is kept in
        // container_file; otherwise image is that file.
        const uint8_t* file = copied ? volume->container_file : volume->image;
        const int32_t size = copied ? volume->container_file_size : volume->file_size;
        return disk_container_write_back(container, file, static_cast<size_t>(size), linear, name,
                                         out);
    }
    return disk_container_write_new(*target, container->cylinders, container->heads,
                                    container->sectors_per_track, container->bytes_per_sector,
                                    linear, nullptr, out);
}
