"""Answers ICMP echo requests with other data than they carried (the lab's lab-mangle computer)."""
import socket
import struct


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def main():
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    while True:
        packet, (sender, _) = raw.recvfrom(65535)
        header = (packet[0] & 0x0F) * 4
        icmp = packet[header:]
        if len(icmp) < 8 or icmp[0] != 8:
            continue
        payload = bytes(reversed(icmp[8:]))
        reply = struct.pack("!BBHHH", 0, 0, 0, *struct.unpack("!HH", icmp[4:8])) + payload
        reply = reply[:2] + struct.pack("!H", checksum(reply)) + reply[4:]
        raw.sendto(reply, (sender, 0))


if __name__ == "__main__":
    main()
