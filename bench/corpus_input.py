"""The big input of the format benchmarks: the corpus's netlists repeated to a size.

The netlists are the corpus files that are valid UTF-8 (the corpus's own notes and each
source's licence and readme files left out), in a fixed order, each ending in a newline.
"""

import os

NOTES = ("MANIFEST.md", "simulatable.txt")
NOTE_PREFIXES = ("LICENSE", "README", "COPYING")


def corpus_netlists(corpus):
    """The bytes of every netlist below `corpus`, folders and files in sorted order."""
    texts = []
    for folder, dirs, files in os.walk(corpus):
        dirs.sort()
        for name in sorted(files):
            if name in NOTES or name.upper().startswith(NOTE_PREFIXES):
                continue
            with open(os.path.join(folder, name), "rb") as source:
                text = source.read()
            try:
                text.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if text and not text.endswith(b"\n"):
                text += b"\n"
            texts.append(text)
    return texts


def write_corpus_input(path, corpus, size):
    """Writes the netlists of `corpus` to `path`, over and over, until at least `size` bytes
    (whole netlists only); returns the number of bytes written."""
    texts = corpus_netlists(corpus)
    if not texts:
        raise SystemExit("no UTF-8 netlist in %s" % corpus)
    written = 0
    with open(path, "wb") as out:
        while written < size:
            for text in texts:
                out.write(text)
                written += len(text)
                if written >= size:
                    break
    return written
