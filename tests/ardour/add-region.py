#!/usr/bin/python3
"""add-region.py SESSION_DIR NAME WAV START: puts a stereo WAV file into the
session as one region on the first track's playlist, START samples into the
session, and the session's range from 0 to its end. Ardour's Lua session tool
cannot import files, so the session file is given what an import writes."""
import os
import shutil
import sys
import xml.etree.ElementTree as ET

directory, name, wav, start = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
path = os.path.join(directory, name + ".ardour")
tree = ET.parse(path)
session = tree.getroot()
rate = int(session.get("sample-rate"))
ticks = int(session.find("TempoMap").get("superclocks-per-second")) // rate  # per sample
# The length from the file itself; a float WAV has no support in the wave module.
import struct
with open(wav, "rb") as f:
    data = f.read()
at = 12
frames = None
while at < len(data):
    chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if chunk == b"fmt ":
        channels = struct.unpack("<H", data[at + 10:at + 12])[0]
        bits = struct.unpack("<H", data[at + 22:at + 24])[0]
    if chunk == b"data":
        frames = size // (channels * bits // 8)
    at += 8 + size + (size & 1)
assert frames and channels == 2

# Ardour names the session's one folder of sources after its directory.
interchange = os.path.join(directory, "interchange")
folders = os.listdir(interchange)
assert len(folders) == 1, folders
audio = os.path.join(interchange, folders[0], "audiofiles")
os.makedirs(audio, exist_ok=True)
shutil.copy(wav, os.path.join(audio, "demo.wav"))

counter = int(session.get("id-counter"))
def new_id():
    global counter
    counter += 1
    return str(counter)

sources = session.find("Sources")
ids = []
for channel in range(2):
    ids.append(new_id())
    ET.SubElement(sources, "Source", {"name": "demo.wav", "type": "audio", "flags": "", "id": ids[-1],
                                      "captured-for": "", "take-id": "", "channel": str(channel),
                                      "origin": "", "gain": "1"})

def region(position):
    attributes = {"name": "demo", "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "automatic": "0",
                  "whole-file": "0", "import": "1", "external": "0", "sync-marked": "0", "left-of-split": "0",
                  "right-of-split": "0", "hidden": "0", "position-locked": "0", "valid-transients": "0",
                  "start": "a0", "length": "a%d@a%d" % (frames * ticks, position * ticks),
                  "position": "a%d" % (position * ticks),
                  "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1",
                  "shift": "1", "layering-index": "0", "tags": "", "reg-group": "0", "envelope-active": "0",
                  "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0",
                  "scale-amplitude": "1", "id": new_id(), "type": "audio", "first-edit": "nothing",
                  "channels": "2"}
    for channel in range(2):
        attributes["source-%d" % channel] = ids[channel]
        attributes["master-source-%d" % channel] = ids[channel]
    return attributes

ET.SubElement(session.find("Regions"), "Region", dict(region(0), **{"whole-file": "1"}))
playlist = session.find("Playlists").find("Playlist")
ET.SubElement(playlist, "Region", region(start))
end = start + frames
ET.SubElement(session.find("Locations"), "Location", {"id": new_id(), "name": "session", "start": "a0",
                                                      "end": "a%d" % (end * ticks), "flags": "IsSessionRange",
                                                      "locked": "0", "timestamp": "0", "cue": "0"})
session.set("id-counter", str(counter))
tree.write(path, encoding="UTF-8", xml_declaration=True)
