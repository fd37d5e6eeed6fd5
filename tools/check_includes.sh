#!/usr/bin/env bash
# Checks the order of the rooms in src/ (src/README.md): a file includes headers of its own
# room and of lower floors only, libpng only in src/png and libxml2 only in src/tiled.
#
#   tools/check_includes.sh [SRC]      (SRC: the source folder, default: src beside tools/)
#
# Prints one line for each include that breaks the order and exits with 1 when there is
# any; prints how many files it checked and exits with 0 otherwise.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

floor_of() {
    case $1 in
        platform | bytes) echo 1 ;;
        bitmap | disk) echo 2 ;;
        png) echo 3 ;;
        tiles | output) echo 4 ;;
        tiled) echo 5 ;;
        maps) echo 6 ;;
        driver) echo 7 ;;
        *) echo 0 ;;
    esac
}

faults=0
files=0
while IFS= read -r -d '' file; do
    files=$((files + 1))
    room=${file#"$src"/}
    room=${room%%/*}
    own=$(floor_of "$room")
    if [[ $own == 0 ]]; then
        echo "$file: room '$room' has no floor in src/README.md"
        faults=$((faults + 1))
        continue
    fi
    line_number=0
    while IFS= read -r line; do
        line_number=$((line_number + 1))
        if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
            target=${BASH_REMATCH[1]}
            floor=$(floor_of "$target")
            if [[ $target != "$room" && ($floor == 0 || $floor -ge $own) ]]; then
                echo "$file:$line_number: room '$room' (floor $own) includes '$target' (floor $floor)"
                faults=$((faults + 1))
            fi
        elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(png\.h|pngconf\.h|libxml/) ]]; then
            library=${BASH_REMATCH[1]}
            if [[ ($library == libxml/ && $room != tiled) || ($library != libxml/ && $room != png) ]]; then
                echo "$file:$line_number: '$library' belongs to src/png (libpng) or src/tiled (libxml2) only"
                faults=$((faults + 1))
            fi
        fi
    done <"$file"
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if ((files == 0)); then
    echo "error: no source files under '$src'"
    exit 1
fi
if ((faults > 0)); then
    echo "== $faults include(s) out of the room order in $files files"
    exit 1
fi
echo "== room order kept in $files files"
