"""A standard VISA client that is not ours, pyvisa, drives the simulated controller.

Usage: pyvisa_client.py PATH_TO_LIBVISA_SO

Exits with status 0 when every check holds; an uncaught exception fails the test.
"""
import json
import os
import shutil
import sys
import tempfile
import time

SCALE = 0.01
IDN = "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n"
NAME = "GPIB-VXI0::0::INSTR"


def transcript(folder):
    with open(os.path.join(folder, "transcript.jsonl"), encoding="utf-8") as lines:
        return [json.loads(line) for line in lines]


def main(library):
    folder = tempfile.mkdtemp(prefix="tessel-sim-pyvisa-")
    try:
        run(library, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(library, folder):
    config = {
        "stateDir": os.path.join(folder, "state"),
        "transcript": os.path.join(folder, "transcript.jsonl"),
        "timeScale": SCALE,
        "controllers": [{"board": 0, "la": 0, "alias": "tessel"}],
    }
    with open(os.path.join(folder, "config.json"), "w", encoding="utf-8") as out:
        json.dump(config, out)
    os.environ["TESSEL_SIM_CONFIG"] = os.path.join(folder, "config.json")

    import pyvisa
    from pyvisa import constants, errors, rname
    from pyvisa.resources import MessageBasedResource

    rm = pyvisa.ResourceManager(library)
    assert rm.list_resources() == (NAME,), rm.list_resources()
    assert rm.list_resources("GPIB-VXI?*INSTR") == (NAME,)
    assert rm.list_resources("ASRL?*") == ()

    info = rm.resource_info(NAME)
    assert info.interface_type == constants.InterfaceType.gpib_vxi, info
    assert info.interface_board_number == 0, info
    assert info.resource_class == "INSTR", info
    assert info.resource_name == NAME, info
    assert info.alias == "tessel", info

    # Low-level calls pass the name as given.
    session, status = rm.visalib.open(rm.session, NAME)
    assert status == constants.StatusCode.success
    rm.visalib.write(session, b"*IDN?")
    time.sleep(0.3 * SCALE + 0.02)
    chunk, status = rm.visalib.read(session, 10)
    assert status == constants.StatusCode.success_max_count_read, status
    rest, status = rm.visalib.read(session, 255)
    assert status == constants.StatusCode.success, status
    assert (chunk + rest).decode() == IDN
    assert rm.visalib.get_attribute(session, constants.VI_ATTR_VXI_LA)[0] == 0
    rm.visalib.close(session)

    # The high-level resource, opened by alias: open_resource keeps an alias as it is.
    inst = rm.open_resource("tessel", resource_pyclass=MessageBasedResource,
                            write_termination="", read_termination="\n")
    inst.chunk_size = 8  # the reply arrives in several reads ended by VI_SUCCESS_MAX_CNT
    assert inst.query("*IDN?", delay=0.3 * SCALE + 0.02) == IDN.rstrip("\n")
    inst.close()

    # open_resource rewrites a GPIB-VXI name when this pyvisa reads it as a GPIB name; the
    # rewritten name is not a GPIB-VXI resource name.
    rewritten = str(rname.ResourceName.from_string(NAME))
    if rewritten != NAME:
        try:
            rm.open_resource(NAME)
            raise AssertionError("the rewritten name %s was opened" % rewritten)
        except errors.VisaIOError as error:
            assert error.error_code == constants.StatusCode.error_invalid_resource_name
    rm.close()

    lines = transcript(folder)
    functions = [line["function"] for line in lines]
    for needed in ("viDisableEvent", "viDiscardEvents", "viParseRsrcEx", "viFindRsrc"):
        assert needed in functions, needed
    disable = next(line for line in lines if line["function"] == "viDisableEvent")
    assert disable["status"] == "0x3fff0003", disable
    reads = [line for line in lines if line["function"] == "viRead"]
    assert [line["status"] for line in reads[-6:]] == ["0x3fff0006"] * 5 + ["0x00000000"], reads
    assert all(line["status"] != "0xbfff0015" for line in lines), "a call came too early"
    if rewritten != NAME:
        opens = [line["resource"] for line in lines if line["function"] == "viOpen"]
        assert opens[-1] == rewritten, opens
    print("pyvisa %s talked to the simulated controller" % pyvisa.__version__)


if __name__ == "__main__":
    main(sys.argv[1])
