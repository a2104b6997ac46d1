#!/usr/bin/env python3
"""A Wayland drag source, as a file manager is one: a small GTK window showing the word DRAGME,
which offers FILE... as text/uri-list when it is dragged with the pointer.

    GDK_BACKEND=wayland wayland_drag_source.py FILE...

Prints "shown" once the window is up, "drag-begin" when a drag from it begins and "drag-end" when
it has ended; runs until it is terminated.
"""

import os
import sys
import urllib.parse

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

URI_LIST = "text/uri-list"


def file_uri(path):
    """The file:// URI of `path`, percent-encoded from the bytes of its absolute form."""
    return "file://" + urllib.parse.quote_from_bytes(os.fsencode(os.path.abspath(path)),
                                                     safe="/")


def main():
    uris = [file_uri(p) for p in sys.argv[1:]]
    window = Gtk.Window(title="drag source")
    handle = Gtk.EventBox()
    label = Gtk.Label()
    label.set_markup('<span size="xx-large">DRAGME</span>')
    handle.add(label)
    handle.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                           [Gtk.TargetEntry.new(URI_LIST, 0, 0)], Gdk.DragAction.COPY)
    handle.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    handle.connect("drag-begin", lambda *_: print("drag-begin", flush=True))
    handle.connect("drag-end", lambda *_: print("drag-end", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.add(handle)
    window.show_all()
    print("shown", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
