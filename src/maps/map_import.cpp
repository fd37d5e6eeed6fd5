/*
 * Turns one Tiled map read from a .tmx file back into a map record by comparing it with the export
 * that record would give now: fill_tiled_map rebuilds that export with the options the file
 * recorded, and only cells and objects that differ from it are decoded and stored.
 * import_tiled_map runs the map-wide checks, the unstored properties, the tilesets and the layers,
 * then the grid and the NPC table on a copy of the record. Errors and warnings collect in a shared
 * report, each prefixed with the map's name, and any error leaves the record as it was.
 */
#include "maps/map_import.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "maps/map_cells.h"
#include "maps/tiled_export.h"

namespace {

// Carries the map's name for the message prefixes and the report that every check appends to.
struct import_state {
    std::string name;
    map_import_report* report;
};

// These two never return failure: each check compares the size of the problems list before and
// after itself, so an error anywhere in a step marks that step failed.
void problem(import_state* state, const std::string& text) {
    state->report->problems.push_back("error: " + state->name + ": " + text);
}

void warning(import_state* state, const std::string& text) {
    state->report->warnings.push_back("warning: " + state->name + ": " + text);
}

std::string cell_text(const char* layer, int column, int row) {
    return std::string("layer '") + layer + "' cell (" + std::to_string(column) + ", " +
           std::to_string(row) + ")";
}

// Only base 10 is read. Empty text, trailing characters (a trailing space among them) or a value
// outside [low, high] fail and leave *value unchanged, so "07" gives 7 but "7 " fails. A value too
// large for strtoll is clamped and then falls outside the range.
bool parse_whole_number(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// The options letters an export recorded; false for anything else.
bool parse_export_options(const std::string& text, draw_options* options, bool* see_through) {
    *options = draw_options{};
    *see_through = true;
    // Words are split at each single space. Two spaces in a row give an empty word, which is not
    // understood. Empty text gives the defaults: see-through, with nothing left out.
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const std::string word = text.substr(at, space == std::string::npos ? space : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        if (word == "-t")
            options->time_doors = true;
        else if (word == "-n")
            options->no_npcs = true;
        else if (word == "-N")
            options->no_shores = true;
        else if (word == "-M")
            *see_through = false;
        else
            return false;
    }
    // Without a mask the shores are left out, as the renderer does.
    options->no_shores |= !*see_through;
    return true;
}

// The file name of a tileset source, whatever folder the editor wrote in front of it.
std::string base_name(const std::string& path) {
    // Either separator counts, so 'tiles\a.tsx' and '../tiles/a.tsx' both compare as 'a.tsx'.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The map-wide checks; false when the cells cannot be compared.
bool check_map(import_state* state, int row, const tiled_read_map* file, const tile_sheet* shapes,
               draw_options* options, bool* see_through) {
    // Problems are counted from here, so lines from earlier maps in the same report do not fail
    // this one.
    const size_t before = state->report->problems.size();
    if (file->width != map_columns || file->height != map_rows)
        problem(state, "the map is " + std::to_string(file->width) + " x " +
                           std::to_string(file->height) + " cells, not 64 x 64");
    if (file->tile_width != shapes->tile_width || file->tile_height != shapes->tile_height)
        problem(state, "tiles of " + std::to_string(file->tile_width) + " x " +
                           std::to_string(file->tile_height) + " pixels, not " +
                           std::to_string(shapes->tile_width) + " x " +
                           std::to_string(shapes->tile_height));
    if (file->infinite)
        problem(state, "an infinite map");
    if (file->orientation != "orthogonal")
        problem(state, "orientation '" + file->orientation + "', not orthogonal");

    // The row property is optional. file_row starts at the file name's row, so a missing property
    // passes. A property that is present must parse within 0 to 30 and equal that row.
    const tiled_property* row_property = find_tiled_property(&file->properties, "row");
    int64_t file_row = row;
    if (row_property != nullptr &&
        (!parse_whole_number(row_property->value, 0, map_count - 1, &file_row) || file_row != row))
        problem(state, "its row property is " + row_property->value + ", its file name is row " +
                           std::to_string(row));
    const tiled_property* recorded =
        find_tiled_property(&file->properties, export_options_property);
    // Without the recorded options the export cannot be rebuilt, which is why a failed check_map
    // stops the import before any comparison.
    if (recorded == nullptr)
        problem(state, std::string("no '") + export_options_property +
                           "' property (made by --export-tiled?)");
    else if (!parse_export_options(recorded->value, options, see_through))
        problem(state, std::string("'") + export_options_property + "' '" + recorded->value +
                           "' not understood");
    return state->report->problems.size() == before;
}

// Warnings for what the file says and the disk does not store.
void warn_unstored(import_state* state, int row, const tiled_read_map* file,
                   const tiled_map* exported) {
    const map_entry* entry = &map_catalogue[row];
    const tiled_property* title = find_tiled_property(&file->properties, "title");
    if (title != nullptr && title->value != entry->title)
        warning(state, "the title is not stored; '" + title->value + "' is not kept");
    const tiled_property* period = find_tiled_property(&file->properties, "period");
    if (period != nullptr && period->value != std::to_string(entry->period))
        warning(state, "the period is not stored; " + period->value + " is not kept");
    // The export's background is written as '#rrggbb' from the low 24 bits; 12 bytes hold the 7
    // characters and the terminator.
    char colour[12];
    std::snprintf(colour, sizeof colour, "#%06x",
                  static_cast<unsigned>(exported->background_rgb) & 0xffffffu);
    std::string background = file->background;
    for (char& c : background) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tiled may write the colour with an opaque alpha in front.
    if (background.size() == 9 && background.compare(1, 2, "ff") == 0)
        background.erase(1, 2);
    if (background != colour)
        warning(state, "the background colour is not stored; " + file->background + " is not kept");
    // The four names handled above are never warned about here, even when their values were
    // refused.
    for (const tiled_property& property : file->properties) {
        if (property.name != "row" && property.name != "title" && property.name != "period" &&
            property.name != export_options_property)
            warning(state, "map property '" + property.name + "' ignored");
    }
    for (const std::string& ignored : file->ignored) warning(state, ignored + " ignored");
}

// Every exported tileset must be listed at the same first gid under the same file name, whatever
// folder is written in front of it. A tileset that only the file has is warned about and ignored.
void check_tilesets(import_state* state, const tiled_read_map* file, const tiled_map* exported) {
    for (int i = 0; i < exported->tileset_count; ++i) {
        const tiled_tileset_use& use = exported->tilesets[i];
        bool found = false;
        for (const tiled_read_tileset& tileset : file->tilesets)
            found |= tileset.first_gid == use.first_gid && base_name(tileset.source) == use.source;
        if (!found)
            problem(state, std::string("tileset '") + use.source + "' not at first gid " +
                               std::to_string(use.first_gid));
    }
    for (const tiled_read_tileset& tileset : file->tilesets) {
        bool exported_one = false;
        for (int i = 0; i < exported->tileset_count; ++i)
            exported_one |= tileset.first_gid == exported->tilesets[i].first_gid;
        if (!exported_one)
            warning(state, "tileset '" + tileset.source + "' at first gid " +
                               std::to_string(tileset.first_gid) + " ignored");
    }
}

// The file's layers the import reads, found by name, and warnings for the others.
struct found_layers {
    const tiled_read_layer* ground;
    const tiled_read_layer* shores;  // null when the export has none
    const tiled_read_group* npcs;
};

// Shores are wanted only when the export wrote more than one tile layer. Otherwise a shores layer
// in the file is ignored like any unknown layer.
bool find_layers(import_state* state, const tiled_read_map* file, const tiled_map* exported,
                 const std::string& options_text, found_layers* found) {
    *found = found_layers{};
    const size_t before = state->report->problems.size();
    const bool want_shores = exported->layer_count > 1;
    for (const tiled_read_layer& layer : file->layers) {
        const tiled_read_layer** slot = nullptr;
        if (layer.name == ground_layer_name)
            slot = &found->ground;
        else if (want_shores && layer.name == shores_layer_name)
            slot = &found->shores;
        // The first layer of each wanted name is used. A duplicate, or a layer of any other name,
        // only gives a warning.
        if (slot == nullptr || *slot != nullptr) {
            warning(state, "layer '" + layer.name + "' ignored");
            continue;
        }
        *slot = &layer;
        if (layer.shifted)
            problem(state, "layer '" + layer.name + "' has an offset or a parallax factor");
        // import_cells reads 4096 gids from each layer it uses, so a layer of any other size must
        // stop the import here.
        if (layer.gids.size() != static_cast<size_t>(map_grid_size))
            problem(state, "layer '" + layer.name + "' is not 64 x 64 cells");
    }
    for (const tiled_read_group& group : file->object_groups) {
        if (group.name != npc_layer_name || found->npcs != nullptr) {
            warning(state, "layer '" + group.name + "' ignored");
            continue;
        }
        found->npcs = &group;
        if (group.shifted)
            problem(state, "layer '" + group.name + "' has an offset or a parallax factor");
    }
    const std::pair<const void*, const char*> wanted[] = {{found->ground, ground_layer_name},
                                                          {found->shores, shores_layer_name},
                                                          {found->npcs, npc_layer_name}};
    for (const auto& [layer, name] : wanted) {
        // A missing shores layer is a problem only when the export had one.
        if (layer == nullptr && (name != shores_layer_name || want_shores))
            problem(state, std::string("layer '") + name + "' missing (export options '" +
                               options_text + "')");
    }
    return state->report->problems.size() == before;
}

// Follows the door placement in decide_map_cells: doors show only in -t exports, and only at the
// four cells of a period within range.
bool on_time_door(const map_entry* entry, const draw_options* options, int x, int y) {
    if (!options->time_doors || entry->period < 0 || entry->period >= period_count)
        return false;
    for (const door_position& door : time_doors[entry->period]) {
        if (door.x == x && door.y == y)
            return true;
    }
    return false;
}

// The tile number of a gid in the tileset starting at first, or -1 outside it.
int tile_in(uint32_t gid, uint32_t first) {
    // The subtraction is done only after gid >= first, so it cannot wrap. With first F, gid F + 5
    // gives tile 5 and gid F - 1 gives -1.
    return gid >= first && gid - first < static_cast<uint32_t>(tiled_tileset_tiles)
               ? static_cast<int>(gid - first)
               : -1;
}

// The grid: every cell whose ground or shore differs from the export stores what it shows.
void import_cells(import_state* state, int row, const found_layers* layers,
                  const tiled_map_work* work, const draw_options* options, uint32_t overlay_first,
                  uint8_t* tiles) {
    const map_entry* entry = &map_catalogue[row];
    const int base = entry->tile_base;
    // Cells are judged against the rebuilt export's layers (ground is layer 0, shores layer 1),
    // not against the record's bytes.
    const uint32_t* ground_exported = work->map.layers[0].gids;
    const uint32_t* shores_exported =
        layers->shores != nullptr ? work->map.layers[1].gids : nullptr;
    // A shore is accepted only over this gid, tile number base, which is plain ground after the
    // planet offset that decide_map_cells adds.
    const uint32_t plain_gid = tile_gid(base, opaque_first_gid);
    for (int i = 0; i < map_grid_size; ++i) {
        const int x = i % map_columns;
        const int y = i / map_columns;
        const uint32_t ground = layers->ground->gids[i];
        // Without a shores layer the shore is taken as empty on every cell.
        const uint32_t shore = shores_exported != nullptr ? layers->shores->gids[i] : 0;
        const bool ground_same = ground == ground_exported[i];
        // Cells the file leaves as exported keep their byte. Whatever the export draws differently
        // from the byte, such as a time door or a planet offset, is therefore never written back
        // unless that cell is edited.
        if (ground_same && (shores_exported == nullptr || shore == shores_exported[i]))
            continue;
        const std::string ground_cell = cell_text(ground_layer_name, x, y);
        const std::string shore_cell = cell_text(shores_layer_name, x, y);
        // The game stores no flip bits, so a flag bit on either layer refuses the cell.
        if ((ground & tiled_gid_flags) != 0 || (shore & tiled_gid_flags) != 0) {
            problem(state, ((ground & tiled_gid_flags) != 0 ? ground_cell : shore_cell) +
                               ": a flipped or rotated tile (the game cannot flip)");
            continue;
        }
        int shown = -1;  // the ground's tile number, when changed
        if (!ground_same) {
            // Under -t the export shows the door tile over these cells in place of their byte, so
            // an edit there cannot be told apart from the door.
            if (on_time_door(entry, options, x, y)) {
                problem(state, ground_cell + ": changed under a time door of a -t export");
                continue;
            }
            shown = tile_in(ground, opaque_first_gid);
            // Each refused kind is reported once and then skipped by the test below. A planet map
            // (base not 0) cannot show tiles 0 to 12 unshifted, because decide_map_cells adds the
            // base to them.
            if (ground == 0) {
                problem(state, ground_cell + ": emptied");
            } else if (shown < 0 && tile_in(ground, overlay_first_gid) >= 0 &&
                       overlay_first == overlay_first_gid) {
                problem(state, ground_cell + ": a tile of the overlays tileset");
            } else if (shown < 0) {
                problem(state, ground_cell + ": gid " + std::to_string(ground) +
                                   " outside the exported tilesets");
            } else if (shown >= shore_tile_first && shown <= shore_tile_last) {
                problem(state, ground_cell + ": shore tile " + std::to_string(shown) +
                                   " (shores go in the shores layer)");
            } else if (base != 0 && shown <= planet_tile_last) {
                problem(state, ground_cell + ": tile " + std::to_string(shown) +
                                   ", which a planet map cannot show");
            }
            if (ground == 0 || shown < 0 ||
                (shown >= shore_tile_first && shown <= shore_tile_last) ||
                (base != 0 && shown <= planet_tile_last))
                continue;
        }
        int stored = 0;
        // A cell with a shore stores the shore number, which decide_map_cells draws as plain
        // ground under that overlay; that is why the ground must be plain ground too.
        if (shore != 0) {
            const int shore_tile = tile_in(shore, overlay_first);
            if (shore_tile < shore_tile_first || shore_tile > shore_tile_last) {
                problem(state, shore_cell + ": gid " + std::to_string(shore) + " is not a shore");
                continue;
            }
            if (ground != plain_gid) {
                problem(state, shore_cell + ": a shore over ground other than plain ground");
                continue;
            }
            stored = shore_tile;
        } else if (ground_same) {
            stored = ground_tile;  // a shore removed leaves plain ground
        } else {
            // For example, on a map with base 128, ground showing tile 133 stores 5, which draws
            // as 5 + 128. Tile 20 stores 20, which is above 12 and gets no offset.
            stored = base != 0 && shown >= base && shown <= base + planet_tile_last ? shown - base
                                                                                    : shown;
        }
        tiles[i] = static_cast<uint8_t>(stored);
    }
}

// The entry bytes the program does not use, which the export writes as "unused OFFSET".
bool unused_offset(int offset) {
    // With the column at offset 0, the row at 1 and the tile at 4, these are offsets 2, 3, 5, 6
    // and 7.
    return offset != npc_entry_x && offset != npc_entry_y && offset != npc_entry_tile;
}

std::string unused_property_name(int offset) {
    return "unused " + std::to_string(offset);
}

// One object of the NPC layer, once checked: the entry bytes it gives.
struct placed_object {
    uint8_t bytes[npc_entry_size];
    // visible comes from the object. where stays empty for a slot that no file object reached, and
    // warn_shown_differently reads such a slot as visible.
    bool visible;
    std::string where;
};

// The entry bytes of a tile object; false after reporting why it cannot be stored.
bool object_bytes(import_state* state, const tiled_read_object* object, const std::string& where,
                  const tile_sheet* shapes, uint32_t overlay_first, uint8_t* bytes) {
    // Every check runs, so one object can report several problems. bytes is written only when none
    // were added.
    const size_t before = state->report->problems.size();
    if (!object->tile || object->shape) {
        problem(state, where + ": not a tile object");
        return false;
    }
    if ((object->gid & tiled_gid_flags) != 0)
        problem(state, where + ": flipped (the game cannot flip)");
    if (object->rotation != 0)
        problem(state, where + ": rotated");
    if (object->width != shapes->tile_width || object->height != shapes->tile_height)
        problem(state, where + ": resized");
    // Flag bits are masked off here, so a flipped object still has its tile checked and reported.
    const int tile = tile_in(object->gid & ~tiled_gid_flags, overlay_first);
    if (tile < 0)
        problem(state, where + ": gid " + std::to_string(object->gid & ~tiled_gid_flags) +
                           " is not a tile of the figures' tileset");
    else if (tile == 0)
        problem(state, where + ": tile 0, which marks an empty slot");
    // Tiled places a tile object by its bottom-left corner, hence the row minus one. With 16-pixel
    // tiles, x 32 and y 48 give column 2, row 2, while x 20 is off the grid.
    const double column = object->x / shapes->tile_width;
    const double row = object->y / shapes->tile_height - 1;
    if (column != std::floor(column) || row != std::floor(row))
        problem(state, where + ": off the " + std::to_string(shapes->tile_width) + "-pixel grid");
    else if (column < 0 || column > 255 || row < 0 || row > 255)
        problem(state, where + ": at a cell the table cannot store");
    if (state->report->problems.size() != before)
        return false;
    bytes[npc_entry_x] = static_cast<uint8_t>(column);
    bytes[npc_entry_y] = static_cast<uint8_t>(row);
    bytes[npc_entry_tile] = static_cast<uint8_t>(tile);
    return true;
}

// The NPC table: objects matched with their slots by their "slot" property.
void import_figures(import_state* state, int row, const tiled_read_group* group,
                    const tiled_map_work* work, const tile_sheet* shapes, uint32_t overlay_first,
                    const map_record* record, map_record* updated, map_import_changes* changes,
                    std::vector<placed_object>* shown) {
    const tiled_map* exported = &work->map;
    // The export's objects, indexed by slot. Only these entries can be edited, moved or deleted
    // through the file.
    const tiled_npc_object* by_slot[npc_entry_count] = {};
    for (int i = 0; i < exported->object_count; ++i)
        by_slot[exported->objects[i].slot] = &exported->objects[i];
    // A slot is held once a file object has claimed it, or once a new figure has been placed in
    // it.
    bool held[npc_entry_count] = {};
    std::vector<placed_object> pending;
    std::vector<std::string> warned;
    for (const tiled_read_object& object : group->objects) {
        std::string where =
            std::string("layer '") + npc_layer_name + "' object " + std::to_string(object.id);
        const tiled_property* slot_property = find_tiled_property(&object.properties, "slot");
        int64_t slot = -1;
        if (slot_property != nullptr &&
            !parse_whole_number(slot_property->value, 0, npc_entry_count - 1, &slot)) {
            problem(state, where + ": slot '" + slot_property->value + "' is not 0 to 63");
            continue;
        }
        if (slot >= 0)
            where += " (slot " + std::to_string(slot) + ")";
        // The first object naming an exported slot edits that entry. An object with no slot, with
        // a slot the export had no object for, or with a slot already claimed becomes a new
        // figure; a pasted copy that kept its slot property is one example.
        const tiled_npc_object* origin = slot >= 0 && !held[slot] ? by_slot[slot] : nullptr;
        // Edited entries start from their stored bytes, so unused bytes not given as properties
        // stay as they were. New figures start from zeros.
        const uint8_t* stored = origin != nullptr ? record->npcs + slot * npc_entry_size : nullptr;
        placed_object placed{{}, object.visible, where};
        if (stored != nullptr)
            std::memcpy(placed.bytes, stored, npc_entry_size);
        bool fine = true;
        for (int offset = 0; offset < npc_entry_size; ++offset) {
            if (!unused_offset(offset))
                continue;
            const std::string name = unused_property_name(offset);
            const tiled_property* value = find_tiled_property(&object.properties, name.c_str());
            int64_t byte = 0;
            if (value == nullptr)
                continue;
            if (!parse_whole_number(value->value, 0, 255, &byte)) {
                problem(state, where + ": " + name + " '" + value->value + "' is not 0 to 255");
                fine = false;
            }
            placed.bytes[offset] = static_cast<uint8_t>(byte);
        }
        // An unknown property name warns once per map, however many objects carry it.
        for (const tiled_property& property : object.properties) {
            bool known = property.name == "slot";
            for (int offset = 0; offset < npc_entry_size; ++offset)
                known |= unused_offset(offset) && property.name == unused_property_name(offset);
            bool said = false;
            for (const std::string& name : warned) said |= name == property.name;
            if (!known && !said) {
                warning(state, "object property '" + property.name + "' ignored");
                warned.push_back(property.name);
            }
        }
        // The rectangle of an entry without a picture may only stay as it is.
        const bool untouched_box =
            origin != nullptr && origin->gid == 0 && !object.tile && !object.shape &&
            object.x == static_cast<double>(origin->column) * shapes->tile_width &&
            object.y == static_cast<double>(origin->row) * shapes->tile_height &&
            object.width == shapes->tile_width && object.height == shapes->tile_height;
        if (!untouched_box)
            fine &= object_bytes(state, &object, where, shapes, overlay_first, placed.bytes);
        if (!fine)
            continue;
        // New figures wait until the deletions below have freed their slots.
        if (origin == nullptr) {
            pending.push_back(placed);
            continue;
        }
        held[slot] = true;
        uint8_t* entry = updated->npcs + slot * npc_entry_size;
        // The counts compare with the entry as it stands in the copy. A move counts once whether
        // the column, the row or both changed.
        changes->moved += entry[npc_entry_x] != placed.bytes[npc_entry_x] ||
                          entry[npc_entry_y] != placed.bytes[npc_entry_y];
        changes->retiled += entry[npc_entry_tile] != placed.bytes[npc_entry_tile];
        bool edited = false;
        for (int offset = 0; offset < npc_entry_size; ++offset)
            edited |= unused_offset(offset) && entry[offset] != placed.bytes[offset];
        changes->edited += edited;
        // shown records the object's visibility by slot for warn_shown_differently.
        std::memcpy(entry, placed.bytes, npc_entry_size);
        (*shown)[slot] = placed;
    }
    // An exported entry that no object claimed was deleted in Tiled. A zero tile byte marks its
    // slot empty.
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        if (by_slot[slot] == nullptr || held[slot])
            continue;
        std::memset(updated->npcs + slot * npc_entry_size, 0, npc_entry_size);
        ++changes->deleted;
    }
    // New objects and copies take the lowest slots that are empty after the deletions.
    int next = 0;
    for (const placed_object& placed : pending) {
        // For example, with slots 0 to 3 held and slot 4 just deleted, the first new figure goes
        // to slot 4. Slots whose entries have a tile but no object are skipped.
        while (next < npc_entry_count &&
               (held[next] || updated->npcs[next * npc_entry_size + npc_entry_tile] != 0))
            ++next;
        // Each figure that finds no slot is reported as its own problem.
        if (next == npc_entry_count) {
            problem(state, placed.where + ": more than 64 figures");
            continue;
        }
        held[next] = true;
        std::memcpy(updated->npcs + next * npc_entry_size, placed.bytes, npc_entry_size);
        (*shown)[next] = placed;
        ++changes->added;
    }
    const map_entry* entry = &map_catalogue[row];
    // The whole table is compared, so even an edit to an unused byte is refused on a map whose
    // table is never written to HEAP.DAT.
    if (entry->heap_offset < 0 && std::memcmp(updated->npcs, record->npcs, npc_table_size) != 0)
        problem(state, std::string("layer '") + npc_layer_name + "': " +
                           (entry->fixed_npcs != 0 ? "Pluto's figures are fixed"
                                                   : "this map has no NPC table in the game") +
                           "; its figures cannot change");
}

// Where the disk will show what Tiled did not: an entry drawn whose object is hidden (uncovered
// by a move), or an object shown whose entry is not drawn (behind another, or the tile-4 rule).
void warn_shown_differently(import_state* state, int row, const map_record* updated,
                            const draw_options* options, const std::vector<placed_object>* shown) {
    auto cells = std::make_unique<map_cells>();
    // The updated record's cells are decided with the export's options, so entry_drawn tells slot
    // by slot which entries the renderer draws from the stored bytes.
    decide_map_cells(&map_catalogue[row], updated, options, cells.get());
    for (int slot = 0; slot < npc_entry_count; ++slot) {
        const uint8_t* entry = updated->npcs + slot * npc_entry_size;
        if (entry[npc_entry_tile] == 0)
            continue;
        const bool drawn = cells->entry_drawn[slot];
        // A slot with no object from the file counts as visible, so it gives a warning only when
        // it is not drawn.
        const bool visible = (*shown)[slot].where.empty() || (*shown)[slot].visible;
        if (drawn == visible)
            continue;
        const std::string at = "slot " + std::to_string(slot) + " at (" +
                               std::to_string(entry[npc_entry_x]) + ", " +
                               std::to_string(entry[npc_entry_y]) + ")";
        if (drawn)
            warning(state, at + ": hidden in Tiled, drawn by the game");
        else if (!cells->figures_shown && !options->no_npcs)
            warning(state, at + ": shown in Tiled, not drawn by the game (a figure stands on "
                                "tile 4, which hides every figure of the map)");
        else
            warning(state, at + ": shown in Tiled, not drawn by the game");
    }
}

}  // namespace

int import_tiled_map(const char* name, int row, const tiled_read_map* file,
                     const tile_sheet* shapes, map_record* record, map_import_changes* changes,
                     map_import_report* report) {
    import_state state{name, report};
    *changes = map_import_changes{};
    // Problems are counted from here on, because the report may already hold lines from other
    // maps.
    const size_t before = report->problems.size();
    draw_options options{};
    bool see_through = true;
    // Without the recorded options nothing can be compared, so a failed map-wide check ends the
    // import.
    if (!check_map(&state, row, file, shapes, &options, &see_through))
        return -1;
    auto work = std::make_unique<tiled_map_work>();
    // The comparisons are made against what --export-tiled would write for the record as it is
    // now; any difference from that, however it arose, is read as an edit.
    fill_tiled_map(row, record, shapes, see_through, &options, work.get());
    // A see-through export puts overlays and figures in their own tileset; otherwise they share
    // the opaque one.
    const uint32_t overlay_first = see_through ? overlay_first_gid : opaque_first_gid;
    warn_unstored(&state, row, file, &work->map);
    check_tilesets(&state, file, &work->map);
    found_layers layers;
    // Tileset problems also stop the import here, before any cell is decoded.
    if (!find_layers(&state, file, &work->map, work->export_options, &layers) ||
        report->problems.size() != before)
        return -1;

    // Edits go to a copy, so a problem in the grid or the table leaves the record as it was.
    auto updated = std::make_unique<map_record>(*record);
    import_cells(&state, row, &layers, work.get(), &options, overlay_first, updated->tiles);
    std::vector<placed_object> shown(npc_entry_count);
    import_figures(&state, row, layers.npcs, work.get(), shapes, overlay_first, record,
                   updated.get(), changes, &shown);
    if (report->problems.size() != before)
        return -1;
    // Cells are counted by comparing bytes, so an edit that stores the byte already there counts
    // as no change.
    for (int i = 0; i < map_grid_size; ++i) changes->cells += updated->tiles[i] != record->tiles[i];
    // Visibility warnings are given only for an import that succeeds.
    warn_shown_differently(&state, row, updated.get(), &options, &shown);
    *record = *updated;
    return 0;
}

std::string describe_import_changes(const map_import_changes* changes) {
    std::string text;
    // For example, 3 changed cells and 1 moved figure give '3 cells, 1 figure moved'; all counts
    // zero give 'no change'.
    const auto add = [&](int32_t count, const char* one, const char* many) {
        if (count == 0)
            return;
        text +=
            (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(changes->cells, "cell", "cells");
    add(changes->moved, "figure moved", "figures moved");
    add(changes->retiled, "figure retiled", "figures retiled");
    add(changes->edited, "figure's unused bytes edited", "figures' unused bytes edited");
    add(changes->added, "figure added", "figures added");
    add(changes->deleted, "figure deleted", "figures deleted");
    return text.empty() ? "no change" : text;
}

void print_import_report(const map_import_report* report) {
    // Warnings are printed in full, before any of the errors.
    for (const std::string& line : report->warnings) std::puts(line.c_str());
    // The last of the lines says how many more there are, when they do not fit.
    const size_t count = report->problems.size();
    // For example, with a limit of 10 and 15 problems, 9 are printed and then 'and 6 more
    // problems', ten lines in all. With 10 or fewer problems, all of them are printed.
    const size_t shown = count <= import_problem_lines ? count : import_problem_lines - 1;
    for (size_t i = 0; i < shown; ++i) std::puts(report->problems[i].c_str());
    if (shown < count)
        std::printf("error: and %zu more problems\n", count - shown);
}

// The reverse of the load: each row's grid goes back to its MAP.DAT slot and its table to its
// HEAP.DAT slot. Maps without a table write none, so the fixed entries never reach the file. Slots
// that no row uses keep their bytes.
void store_map_records(const map_record* records, uint8_t* map_bytes, uint8_t* heap_bytes) {
    for (int row = 0; row < map_count; ++row) {
        const map_entry& entry = map_catalogue[row];
        std::memcpy(map_bytes + entry.map_offset, records[row].tiles, map_grid_size);
        if (entry.heap_offset >= 0)
            std::memcpy(heap_bytes + entry.heap_offset, records[row].npcs, npc_table_size);
    }
}
