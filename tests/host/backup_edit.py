#!/usr/bin/env python3
"""Makes and checks backup files and image files for the command-line scenarios.

  seed SRC.json IMAGE FIELD=VALUE...   IMAGE: SRC's image with the fields changed
  set SRC.json DST.json FIELD=VALUE... DST: SRC with the fields changed in its image
  break-checksum SRC.json DST.json     DST: SRC with an image byte changed, checksum kept
  version SRC.json DST.json N          DST: SRC claiming format version N
  same-image SRC.json IMAGE            fails unless IMAGE holds SRC's image
  changed-bytes SRC.json IMAGE OFFSET... fails unless IMAGE differs from SRC's image in the
                                       offsets below 252 given and nowhere else but those given
"""
import json
import sys

# Offset and width in the image of the fields the scenarios change.
FIELDS = {
    "maxProcesses": (142, 2),
    "gpibPrimaryAddr": (152, 1),
    "a24Base": (154, 4),
    "ciGlobalBase": (166, 4),
    "servantArea": (163, 1),
    "probeParserAddr": (232, 4),
    "logicalAddr": (236, 1),
}


def load(path):
    with open(path) as f:
        return json.load(f)


def image_of(document):
    return bytearray.fromhex(document["image"])


def with_checksum(image):
    total = sum(int.from_bytes(image[i:i + 4], "big") for i in range(0, 252, 4))
    checksum = (0xD9E8C9DC - 2 * total) & 0xFFFFFFFF
    image[252:256] = checksum.to_bytes(4, "big")
    return image


def changed(image, assignments):
    for assignment in assignments:
        name, value = assignment.split("=")
        offset, width = FIELDS[name]
        image[offset:offset + width] = int(value, 0).to_bytes(width, "big")
    return with_checksum(image)


def save(document, image, path):
    document["image"] = image.hex()
    document["checksum"] = "0x%08x" % int.from_bytes(image[252:256], "big")
    with open(path, "w") as f:
        json.dump(document, f, indent=2)


def main(command, source, target, *rest):
    document = load(source)
    image = image_of(document)
    if command == "seed":
        with open(target, "wb") as f:
            f.write(changed(image, rest))
    elif command == "set":
        save(document, changed(image, rest), target)
    elif command == "break-checksum":
        image[236] ^= 1
        document["image"] = image.hex()
        with open(target, "w") as f:
            json.dump(document, f)
    elif command == "version":
        document["formatVersion"] = int(rest[0])
        with open(target, "w") as f:
            json.dump(document, f)
    else:
        with open(target, "rb") as f:
            held = f.read()
        if command == "same-image":
            if held != bytes(image):
                sys.exit("%s does not hold the image of %s" % (target, source))
        elif command == "changed-bytes":
            allowed = {int(offset) for offset in rest}
            differ = {i for i in range(256) if held[i] != image[i]}
            must = {offset for offset in allowed if offset < 252}
            if not must <= differ or not differ <= allowed:
                sys.exit("bytes that differ: %s, expected %s" % (sorted(differ), sorted(allowed)))
        else:
            sys.exit("unknown command " + command)


if __name__ == "__main__":
    main(*sys.argv[1:])
