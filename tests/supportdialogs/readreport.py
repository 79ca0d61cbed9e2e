#!/usr/bin/python3
"""Reads a message-log report back with real readers and prints its rows as JSON.

readreport.py csv FILE   - Python's csv module
readreport.py xlsx FILE  - the workbook's zip archive and its sheet XML (shared or inline strings)
"""
import csv
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def unescape(text):
    """A text as a spreadsheet shows it: each "_xHHHH_" stands for the character HHHH."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def column_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    index = 0
    for ch in letters:
        index = index * 26 + (ord(ch) - ord("A") + 1)
    return index - 1


def read_xlsx(path):
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            raise SystemExit("damaged archive")
        shared = []
        if "xl/sharedStrings.xml" in archive.namelist():
            root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
            for si in root.findall("m:si", NS):
                shared.append(unescape("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"]))))
        sheet = ET.fromstring(archive.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.find("m:sheetData", NS).findall("m:row", NS):
        cells = {}
        for c in row.findall("m:c", NS):
            kind = c.get("t")
            if kind == "s":
                value = shared[int(c.find("m:v", NS).text)]
            elif kind == "inlineStr":
                value = unescape("".join(t.text or "" for t in c.iter("{%s}t" % NS["m"])))
            else:
                # Anything but a text cell is reported with its kind, so a number shows as one.
                v = c.find("m:v", NS)
                value = {"number": v.text if v is not None else None}
            cells[column_index(c.get("r"))] = value
        index = int(row.get("r")) - 1
        while len(rows) < index:
            rows.append([])
        width = max(cells) + 1 if cells else 0
        rows.append([cells.get(i, "") for i in range(width)])
    return rows


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    rows = read_csv(path) if kind == "csv" else read_xlsx(path)
    json.dump(rows, sys.stdout)
