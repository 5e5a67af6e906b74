"""The exchange of one configuration session written as a plain pyvisa script: what a user could
write instead of the module. Opens the controller, reads its identification and its 256-byte
image, writes it back with the logical address changed, and leaves configuration mode, with
the protocol's waits.

Usage: pyvisa_session.py PATH_TO_LIBVISA_SO [RESOURCE]
"""
import struct
import sys
import time

import pyvisa


def checksum(image):
    a, b = 0x23142413, 0xFCFCEDEF
    for (word,) in struct.iter_unpack(">I", bytes(image[:252])):
        a = (a + word) & 0xFFFFFFFF
        b = (b - word) & 0xFFFFFFFF
    return (b - a) & 0xFFFFFFFF


def command(lib, session, data, wait):
    lib.write(session, data)
    time.sleep(wait)


def main(library, name="GPIB-VXI0::0::INSTR"):
    rm = pyvisa.ResourceManager(library)
    lib = rm.visalib
    # pyvisa's open_resource reads a GPIB-VXI name as a GPIB one; the library call takes it as is.
    session, _ = lib.open(rm.session, name)
    command(lib, session, b"*IDN?", 0.3)
    idn, _ = lib.read(session, 256)
    if b"SW Ver" not in idn:
        raise SystemExit("unexpected identification %r" % idn)
    command(lib, session, b"CONF", 2.0)
    command(lib, session, b"8", 0.5)
    image, _ = lib.read(session, 256)
    if len(image) != 256:
        raise SystemExit("read %d image bytes" % len(image))
    image = bytearray(image)
    image[0xEC] = 42 if image[0xEC] != 42 else 43  # the logical address
    image[252:256] = struct.pack(">I", checksum(image))
    command(lib, session, b"9", 0.25)
    command(lib, session, bytes(image), 0.25)
    command(lib, session, b"5", 10.0)
    command(lib, session, b"\n", 0.25)
    command(lib, session, b"6", 1.0)
    lib.write(session, b"\x02")
    lib.close(session)
    rm.close()


if __name__ == "__main__":
    main(*sys.argv[1:])
