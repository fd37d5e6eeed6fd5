// SHA-256 (FIPS 180-4) of a byte buffer as 64 lowercase hex digits, enough for pinning
// test outputs and checking corpus files against their recorded hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string sha256_hex(const uint8_t* data, size_t length);
