#!/usr/bin/env python3
"""Speaks to the command socket directly, as a program of the same user could.
  commandsocket.py request SOCKET JSON   sends one request, prints the reply's status and message
  commandsocket.py flood SOCKET N        opens N silent connections, prints "open", holds them
                                         until its standard input closes
"""
import socket
import struct
import sys


def frames(sock):
    data = b""
    while True:
        while len(data) >= 4:
            size = struct.unpack(">I", data[:4])[0]
            if len(data) < 4 + size:
                break
            yield data[4:4 + size]
            data = data[4 + size:]
        chunk = sock.recv(65536)
        if not chunk:
            return
        data += chunk


def request(path, payload):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    body = payload.encode()
    sock.sendall(struct.pack(">I", len(body)) + body)
    for frame in frames(sock):
        if frame:  # empty frames only say the instance is alive
            print(frame.decode())
            return 0
    print("no answer")
    return 1


def flood(path, count):
    held = []
    for _ in range(count):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(path)
        except (BlockingIOError, ConnectionRefusedError, OSError):
            pass
        held.append(s)
    print("open", flush=True)
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "request":
        sys.exit(request(sys.argv[2], sys.argv[3]))
    sys.exit(flood(sys.argv[2], int(sys.argv[3])))
