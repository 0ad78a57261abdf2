#!/usr/bin/env python3
"""Writes the seed corpora under corpus/<target>/ from the byte layouts the tests use.

Run it again after a layout changes; the fuzzers grow their own corpora from these elsewhere."""
import hashlib
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def header(command, length, sequence=7, status=0):
    return struct.pack("<6I", 0x2E706B67, length, command, sequence, 256, status) + bytes(16)


def package(command, body=b"", sequence=7, status=0):
    return header(command, 40 + len(body), sequence, status) + body


def narrow(text):
    data = text.encode("latin-1") if isinstance(text, str) else text
    return struct.pack("<I", len(data)) + data + b"\0"


def wide(text):
    units = text.encode("utf-16-le")
    return struct.pack("<I", len(units) // 2) + units + b"\0\0"


def u32(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def result_set(cols, rows):
    """Rows of cells: int -> u32, str -> UTF-16 field."""
    body = u32(len(rows), cols)
    for row in rows:
        for cell in row:
            body += u32(cell) if isinstance(cell, int) else wide(cell)
    return body


VOICE = {
    0xA001: [""], 0xA002: [""], 0xA014: [""], 0xA020: [""], 0xA021: [""], 0xA022: [""], 0xA024: [""],
    0xA003: ['{"id":6,"voice_txt":"t"}'],
    0xA004: ['{"voice_id":21}', '{"voice_id":"21"}', '{"voice_id":-1}'],
    0xA005: ['{"voice_theme":"tea","voice_content":"Tea is ready"}'],
    0xA006: ['{"voice_id":21,"voice_theme":"t","voice_content":"c"}'],
    0xA007: ['{"id":11,"voice_txt":"t","voice_filename":"b.wav"}'],
    0xA009: ['{"id":3,"voice_id":999,"voice_time":"10:30"}'],
    0xA00A: ['{"voice_id":35,"voice_time":"12:30|18:30","voice_sys":false}', '{"voice_id":"text"}'],
    0xA00B: ['{"id":1}', '{"id":5000000000}'],
    0xA00C: [""],
    0xA00D: ['{"host_name":"PC-02","txt":"x","create_time":6}'],
    0xA00F: ['{"voice_host":"PC-01"}'],
    0xA010: [""],
    0xA011: ['{"msg_ip":"127.0.0.4","msg_txt":"hi","msg_host":"BAR"}', '{"msg_ip":"abc"}'],
    0xA012: ['{"msg_host":"PC-01","msg_txt":"hi"}'],
    0xA013: ["PC-01"],
    0xA015: ['{"voice_id":3}'],
    0xA017: ['{"voice_id":32,"voice_theme":"x"}'],
    0xA018: ['{"voice_theme":"new","voice_content":"c"}'],
    0xA019: ['{"voice_id":31,"voice_theme":"t","voice_sys":true}'],
    0xA023: ['{"needcastip":false,"arrowtalk":true,"callinterval":30,"volume":100,"starttimecast":true}'],
}

CLOUD = {
    2561: [u32(6, 2) + wide("PC-01") + wide("PC-02"), u32(1, 1, 0x0B01007F)],
    2562: [b""], 2563: [b""], 2564: [b""],
    2565: [wide("agent.exe") + u32(0), wide("../outside.bin") + u32(0)],
    2566: [u32(0x0900007F) + b"\1"],
    3073: [u32(0x0B01007F) + b"\1"],
    3329: [u32(2) + wide("guest") + wide("")],
    3330: [b""], 3331: [b""], 3332: [b""],
    3333: [u32(1) + wide("guest")],
    3334: [b""],
    3335: [u32(12345)],
    3336: [b""], 3337: [b""],
    3338: [wide("tolvanemonitor.exe") + u32(0), wide("..\\..\\outside.bin") + u32(0), wide("sub/outside.bin") + u32(0)],
    3339: [b""],
}

JSON = [
    '{"host_name":"PC-01","txt":"call","create_time":1700000000}',
    '{"voice_id":21,"voice_theme":"t","voice_sys":true,"id":[1],"msg_ip":"127.0.0.4"}',
    '{"callinterval":1.5e3,"arrowtalk":"yes","txt":null}',
    '[1,4294967295,-1,{"a":{}}]',
    '{"a":1,"b":',
]


def seeds():
    yield "json_fuzz", [t.encode() for t in JSON]
    yield "package_fuzz", [
        bytes([4]) + u32(0xA013, 7) + bytes([0]) + u32(5) + bytes([3, 3]) + "PC-01".encode("utf-16-le"),
        bytes([1]) + u32(3335, 1) + bytes([4, 2, ord("a"), ord("b"), 2, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F]),
        package(0xA021, u32(2, 0x0400007F, 0x0500007F)),
    ]
    one = package(0xA013, narrow("PC-01"))
    two = package(0xA020)
    yield "framing_fuzz", [
        bytes([2, 0, 1]) + one + two,
        bytes([1, 5]) + one + two[:30],
        bytes([0]) + header(0xA013, 1024 * 1024),
        bytes([0]) + one + b"GET / HTTP/1.1\r\n\r\n" + bytes(30),
        bytes([0]) + header(0xA013, 39),
    ]
    desk = package(0xA011, narrow('{"msg_host":"BAR","msg_txt":"hi","msg_time":1700000000}'), sequence=3)
    yield "seat_framing_fuzz", [
        bytes([2, 0, 1]) + one + two + desk,
        bytes([1, 5]) + one + two[:30],
        bytes([0]) + header(0xA011, 0x40000) + bytes(100),
        bytes([0]) + header(0xA011, 0x40001),
        bytes([3, 0, 0, 0]) + desk + b"GET / HTTP/1.1\r\n\r\n" + bytes(30),
        bytes([0]) + header(0xA013, 39),
    ]
    yield "voice_sev_fuzz", [
        u32(command) + bytes([peer]) + (narrow(body) if body or command == 0xA013 else b"")
        for command, bodies in VOICE.items() for body in bodies for peer in ((0, 1, 2) if command == 0xA013 else (1,))
    ]
    yield "cloud_sev_fuzz", [u32(command) + body for command, bodies in CLOUD.items() for body in bodies]
    seats = result_set(4, [["PC-01", 0x0B01007F, "00-00-00-00-00-01", 0], ["PC-02", 0x0C01007F, "00-00", 1]])
    servers = result_set(2, [["BOOT", 0x0100007F], ["BOOT", 0x0200007F]])
    running = header(10, 48 + 2 * 56) + u32(2) + (u32(0, 0x0B01007F) + bytes(48)) * 2
    password = result_set(1, [["secret"]])
    yield "remote_replies_fuzz", [
        bytes([0]) + header(258, 40 + len(seats)) + seats,
        bytes([1]) + header(258, 40 + len(servers)) + servers,
        bytes([2]) + running,
        bytes([3]) + header(258, 40 + len(password)) + password,
    ]
    yield "seat_readers_fuzz", [
        bytes([0]) + narrow('{"msg_host":"BAR","msg_txt":"hi","msg_time":1700000000}'),
        bytes([1]) + narrow('{"arrowtalk":true,"timeinterval":30}\n'),
        bytes([1]) + narrow('{"arrowtalk":false,"timeinterval":-5}'),
    ]
    agent = lambda command, body=b"": package(command, body, sequence=0)
    yield "agentconfig_readers_fuzz", [
        bytes([0]) + agent(0xB01, u32(0xB0F) + wide("login failed")),
        bytes([1]) + agent(0xB09),
        bytes([2]) + agent(0xB05, u32(5) + wide("error")),
        bytes([3]) + agent(0xB06, u32(0xB07) + wide("192.168.1.5")),
        bytes([4]) + agent(0xB07, wide("10.1.1.1")),
        bytes([5]) + agent(0xB0C, u32(0)),
        bytes([6]) + u32(0x0501A8C0) + bytes([11]) + b"192.168.1.5" + u32(0x0100007F) + bytes([8]) + b"10.0.0.1",
    ]
    yield "console_readers_fuzz", [
        bytes([0]) + u32(0x0400007F) + narrow('{"host_name":"A01","txt":"call","create_time":1}'),
        bytes([1]) + u32(5) + narrow('{"msg_host":"B02","msg_time":7,"msg_txt":"hi"}'),
        bytes([2]) + u32(2, 0x0400007F, 0x0500007F),
    ]
    name20 = lambda text: wide(text)
    text_voice = u32(1) + wide("tea") + wide("tea.wav") + u32(0)
    nomal = u32(3) + wide("Tea") + wide("Tea is ready") + u32(0, 1700000000)
    theme = u32(4) + wide("Noon") + wide("Lunch") + u32(1) + wide("12:00|18:30") + u32(1700000000)
    time_row = u32(5, 4) + wide("12:00")
    evasion = name20("PC-01") + u32(0x0400007F) + u32(1700000000, 1700000600, 600) + bytes([1])
    past = name20("PC-02") + u32(0x0500007F) + name20("00-11") + u32(1700000000, 1700000600, 600)
    yield "console_replies_fuzz", [
        bytes([0]) + u32(0x0400007F) + narrow('{"host_name":"A01","txt":"call","create_time":1}'),
        bytes([2]) + u32(5) + narrow('{"msg_host":"B02","msg_time":7,"msg_txt":"hi"}'),
        bytes([4]) + u32(2, 0x0400007F, 0x0500007F),
        bytes([6]) + u32(11) + text_voice * 11,
        bytes([8]) + u32(2) + nomal * 2,
        bytes([9]) + u32(1) + nomal,
        bytes([10]) + u32(1) + theme,
        bytes([12]) + u32(2) + time_row * 2,
        bytes([14]) + u32(1) + narrow('{"callinterval":30}'),
        bytes([16]) + bytes([1]) + u32(0x0600007F),
        bytes([18]) + bytes([1]) + time_row + u32(0),
        bytes([19]) + bytes([1]) + u32(21),
        bytes([20]) + u32(1) + evasion + u32(3),
        bytes([21]) + u32(2) + past + past + u32(1),
        bytes([22]) + u32(2) + name20("PC-01") + name20("PC-02"),
        bytes([23]) + u32(1, 3) + name20("PC-01") + u32(0x0400007F) + name20("00-11-22"),
        bytes([24]) + u32(2, 0x0400007F) + wide("A01") + u32(0x0500007F) + wide("A02"),
        bytes([25]) + bytes([1]) + u32(0x0600007F),
    ]


def main():
    for target, inputs in seeds():
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for data in inputs:
            (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


if __name__ == "__main__":
    main()
