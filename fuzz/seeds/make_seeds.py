#!/usr/bin/env python3
"""Writes the seeds of the text and wire formats: each a small valid input made for this
project. The pictures, archives and compound files come from fuzz_make_seeds. Run from the
repository's root: fuzz/seeds/make_seeds.py [corpus folder]"""
import os
import shutil
import struct
import sys

corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'corpus')


def put(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode('gbk')
    with open(os.path.join(folder, name), 'wb') as out:
        out.write(data)


def frame(main, sub, body=b''):
    """A Wirecore frame: size, check, commands, body; the check sums every other byte."""
    size = 8 + len(body)
    rest = struct.pack('<HHH', size, main, sub) + body
    check = (0xA55A + sum(rest)) & 0xFFFF
    return struct.pack('<HH', size, check) + struct.pack('<HH', main, sub) + body


def link_message(kind, main, sub, data=b''):
    """A WM_COPYDATA as the link harness reads it: kind, size, then the packet."""
    packet = struct.pack('<HHHH', 1, 8 + len(data), main, sub) + data
    return struct.pack('<IH', kind, len(packet)) + packet


# INI files: the first byte is the size of the small buffers.
put('ini', 'settings', bytes([16]) + '; settings\r\n[Web]\r\nPlatformLink = http://127.0.0.1/ \r\n'
    'Quoted="  padded  "\r\nEmpty=\r\nNoEquals\r\n[web]\r\nPlatformLink=second\r\n[Run]\r\n名字=中文值\r\n'
    'Number=0x1F\r\n'.encode('gbk'))
put('ini', 'lf-only', bytes([3]) + b'[A]\nk=v\n[B]\nx = -12\n')

# Level tables: an even first byte reads a level file, an odd one level records.
put('levels', 'file', b'\x00' + '[LevelDescribe]\r\nLevelItem1=务农,0\r\nLevelItem2=  金牌会员 ,1,000\r\n'
    'LevelItem3=一二三四五六七八,500\r\nLevelItem4="quoted,77"\r\n'.encode('gbk'))
records = b''.join(struct.pack('<II24s', i, threshold, name.encode('gbk'))
                   for i, (threshold, name) in enumerate([(0, '见习'), (100, '熟手'), (300, '高手')]))
put('levels', 'records', b'\x01' + bytes(range(32)) + records)

# Version blocks: the block the build writes beside a library.
build_bin = os.environ.get('TQ_SEED_BIN', 'build-test/bin')
block = os.path.join(build_bin, 'libWinKernel.so.ver')
if os.path.exists(block):
    os.makedirs(os.path.join(corpus, 'version_block'), exist_ok=True)
    shutil.copyfile(block, os.path.join(corpus, 'version_block', 'library.ver'))

# URL coding.
put('url_coding', 'gbk', b'%D6%D0%CE%C4+a%20b')
put('url_coding', 'utf8', b'%E4%B8%AD%E6%96%87%2F')
put('url_coding', 'broken', b'%%4%zz%E4%B8')
put('url_coding', 'plain', '中文 & ?'.encode('gbk'))

# Command lines: the first byte is the parameter buffer's size.
put('command_line', 'game', b'\x20Game.exe /Transmittal:0001234abc /GameID:5 /Other')
put('command_line', 'long', b'\x04/Transmittal:123456789 /GameID:')

# GBK text.
put('gbk_text', 'mixed', '中文abc，全角ＡＢ'.encode('gbk') + b'\x81\x5c\xfe\xfe')
put('gbk_text', 'cut', '一二三'.encode('gbk')[:-1])

# The fixed-deal card list.
put('fixed_deal', 'cards', b'1,2,3,0x11,0x3D\n# a comment, 4\n5 , 6,,7\r\n')

# HTTP: a mode byte (proxy type in bits 0-1, a user and password in bit 2), where the first
# answer is cut in two writes, then what the server (or the proxy, then the server) sends, one
# piece for each message of the client, pieces parted by "\n--\n".
turn = b'\n--\n'
ok = b'HTTP/1.1 200 OK\r\nETag: "abc"\r\nContent-Length: 5\r\n\r\nhello'
put('http_download', 'length', b'\x00\x40' + ok)
put('http_download', 'chunked', b'\x00\x80HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n'
    b'5\r\nhello\r\n3;x=1\r\nabc\r\n0\r\nTrailer: t\r\n\r\n')
put('http_download', 'until-close', b'\x00\x10HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody until the close')
put('http_download', 'redirect', b'\x00\x20HTTP/1.1 302 Found\r\nLocation: /new/file.bin\r\nContent-Length: 3\r\n\r\nabc' + turn + ok)
put('http_download', 'not-found', b'\x00\x00HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n')
put('http_download', 'http-proxy', b'\x01\x30HTTP/1.0 200 Connection established\r\n\r\n' + turn + ok)
put('http_download', 'socks4', b'\x02\x08' + bytes([0, 90, 0, 0, 0, 0, 0, 0]) + turn + ok)
put('http_download', 'socks5', b'\x03\x08' + bytes([5, 0]) + turn + bytes([5, 0, 0, 1, 127, 0, 0, 1, 0, 9]) + turn + ok)
put('http_download', 'socks5-user', b'\x07\x08' + bytes([5, 2]) + turn + bytes([1, 0]) + turn +
    bytes([5, 0, 0, 3, 4]) + b'host' + bytes([0, 9]) + turn + ok)

# Wirecore: the same mode byte (bit 3 runs the proxy test instead), the cut, then the stream.
frames = frame(1, 100, b'one') + frame(1, 101) + frame(7, 2, bytes(range(40)))
put('wirecore_socket', 'frames', b'\x00\x05' + frames)
put('wirecore_socket', 'http-proxy', b'\x01\x30HTTP/1.1 200 Connection established\r\n\r\n' + frames)
put('wirecore_socket', 'http-proxy-user', b'\x05\x30HTTP/1.1 407 Proxy Authentication Required\r\n\r\n')
put('wirecore_socket', 'socks4', b'\x02\x04' + bytes([0, 0x5A, 0, 0, 0, 0, 0, 0]) + frames)
put('wirecore_socket', 'socks5', b'\x03\x04' + bytes([5, 0]) + turn + bytes([5, 0, 0, 1, 127, 0, 0, 1, 0, 9]) + frames)
put('wirecore_socket', 'socks5-user', b'\x07\x04' + bytes([5, 2]) + turn + bytes([1, 0]) + turn +
    bytes([5, 0, 0, 4]) + bytes(16) + bytes([0, 9]) + frames)
put('wirecore_socket', 'proxy-test', b'\x0b\x00' + bytes([5, 0]) + turn + bytes([5, 0, 0, 1, 127, 0, 0, 1, 0, 9]))

# Link packets: commands and data packets.
put('link_packet', 'packets', link_message(0x0101, 1, 2, b'command') + link_message(0x0201, 3, 4, b'data' * 10) +
    link_message(0x0201, 5, 6))
put('link_packet', 'wrong-size', struct.pack('<IH', 0x0201, 12) + struct.pack('<HHHH', 1, 40, 1, 1) + b'abcd')

# The video relay's protocol: magic, kind, body size, body.
def relay(kind, body=b''):
    return struct.pack('<HHI', 0xAC17, kind, len(body)) + body


def relay_video(width, height, kind=5, sender=None):
    stride = (width * 3 + 3) & ~3
    body = struct.pack('<HHHH', width, height, 24, 0) + bytes((i * 7) & 0xFF for i in range(stride * height))
    return relay(kind, (struct.pack('<I', sender) if sender is not None else b'') + body)


# The relay: a mode byte (client count - 1 in bits 0-1, piece size above), then the clients'
# turns parted by "\n--\n", turn i from client i modulo the count.
login = lambda user: relay(1, struct.pack('<IB', user, 6) + b'secret')
enter = lambda room, camera=1: relay(2, struct.pack('<II', room, camera))
put('video_relay', 'two-users', b'\x01' + login(501) + enter(7, 2) + turn + login(502) + enter(7) + turn +
    relay_video(8, 4) + relay(6, b'\x01\x00\x02\x00') + turn + relay(4, struct.pack('<I', 1)) +
    relay(3, struct.pack('<I', 7)))
put('video_relay', 'refusals', b'\x42' + login(501) + turn + login(501) + enter(0) + turn + relay(99))

# The SDK: where the first turn is cut, then the relay's answer to each request (login, room).
put('anychat_packets', 'room', b'\x40' + relay(101, struct.pack('<II', 1234, 0)) + turn +
    relay(102, struct.pack('<IIIIIII', 12007, 0, 2, 501, 2, 502, 1)) + turn +
    relay_video(8, 4, 106, 501) + relay(107, struct.pack('<I', 502) + b'\x10\x00\x20\x00') +
    relay(103, struct.pack('<II', 503, 2)) + relay(105, struct.pack('<II', 501, 1)) + relay(104, struct.pack('<I', 502)))
put('anychat_packets', 'refused', b'\x00' + relay(101, struct.pack('<II', 1234, 202)))
