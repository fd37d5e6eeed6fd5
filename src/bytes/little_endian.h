// Little-endian loads and stores: the only way the program turns bytes of its files (disk
// images, BMP pictures) into numbers and back.
#pragma once

#include <cstdint>

// The value stored at bytes, lowest byte first. When advance is given, it receives the
// position behind the value, so that load_le32(p, &p) walks a record field by field.
constexpr uint16_t load_le16(const uint8_t* bytes, const uint8_t** advance = nullptr) {
    if (advance != nullptr)
        *advance = bytes + 2;
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr uint32_t load_le32(const uint8_t* bytes, const uint8_t** advance = nullptr) {
    if (advance != nullptr)
        *advance = bytes + 4;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Stores the value lowest byte first (store_le16 its low 16 bits) and returns the position
// behind it. The caller's buffer must have room.
constexpr uint8_t* store_le16(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    return bytes + 2;
}

constexpr uint8_t* store_le32(uint8_t* bytes, uint32_t value) {
    return store_le16(store_le16(bytes, value), value >> 16);
}
