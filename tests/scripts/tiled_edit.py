"""Edits of a Tiled map file as a user makes them in the editor, for the import tests.

Each edit is one argument of words separated by commas; the file is written back (the layers
keep their encoding unless "recode").

cell,LAYER,X,Y,GID       sets a cell of a tile layer (CSV data)
move,SLOT,X,Y            moves the object of that slot to cell (X, Y)
retile,SLOT,GID          gives it another tile
delete,SLOT              deletes it
copy,SLOT,X,Y            copies it (properties and all) to cell (X, Y)
add,GID,X,Y              adds a new tile object without properties
recode                   stores every tile layer as base64 of zlib data

usage: tiled_edit.py FILE EDIT [EDIT ...]
"""
import base64
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def layer_data(root, name):
    for layer in root.iter("layer"):
        if layer.get("name") == name:
            return layer.find("data")
    sys.exit("no layer " + name)


def object_of(root, slot):
    for group in root.iter("objectgroup"):
        for obj in group.findall("object"):
            for prop in obj.iter("property"):
                if prop.get("name") == "slot" and prop.get("value") == slot:
                    return group, obj
    sys.exit("no object of slot " + slot)


def place(obj, x, y, size):
    obj.set("x", str(int(x) * size))
    obj.set("y", str((int(y) + 1) * size))


def main(path, edits):
    tree = ET.parse(path)
    root = tree.getroot()
    size = int(root.get("tilewidth"))
    next_id = int(root.get("nextobjectid"))
    for edit in edits:
        words = edit.split(",")
        if words[0] == "cell":
            data = layer_data(root, words[1])
            gids = [g.strip() for g in data.text.split(",")]
            gids[int(words[3]) * 64 + int(words[2])] = words[4]
            data.text = "\n" + ",".join(gids) + "\n"
        elif words[0] == "move":
            place(object_of(root, words[1])[1], words[2], words[3], size)
        elif words[0] == "retile":
            object_of(root, words[1])[1].set("gid", words[2])
        elif words[0] == "delete":
            group, obj = object_of(root, words[1])
            group.remove(obj)
        elif words[0] in ("copy", "add"):
            if words[0] == "copy":
                group, original = object_of(root, words[1])
                obj = ET.fromstring(ET.tostring(original))
            else:
                group = [g for g in root.iter("objectgroup") if g.get("name") == "npc table"][0]
                obj = ET.Element("object", gid=words[1], width=str(size), height=str(size))
            obj.set("id", str(next_id))
            obj.attrib.pop("visible", None)
            next_id += 1
            place(obj, words[2], words[3], size)
            group.append(obj)
        elif words[0] == "recode":
            for layer in root.iter("layer"):
                data = layer.find("data")
                gids = [int(g) for g in data.text.replace("\n", "").split(",")]
                raw = b"".join(struct.pack("<I", g) for g in gids)
                data.set("encoding", "base64")
                data.set("compression", "zlib")
                data.text = base64.b64encode(zlib.compress(raw)).decode()
        else:
            sys.exit(__doc__)
    root.set("nextobjectid", str(next_id))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
