#!/usr/bin/python3
"""Drags files (or plain text) from a small X window onto a point of the screen.

A real X drag and drop: a GTK 3 window offers text/uri-list (or only
text/plain with --text) and xdotool presses the mouse on it, moves it to the
target point and lets go. Wine turns such a drop on one of its windows into an
OLE drop of a CF_HDROP file list, with paths like Z:\\tmp\\clip one.avs.

The outcome is written to the --result file (through a rename, so a reader
never sees half of it), one word and a note:
  accepted   the window under the point took the drop
  refused    a drop-aware window was there but did not take it
  no-target  no drop-aware window was under the point
  error      the drag could not be made (the note says why)
Windows programs start this script through Wine, which does not hand back the
exit code of a Unix program; the result file is how they learn the outcome.

usage: drag_files.py --result FILE [--log FILE] --to X Y [--from X Y]
                     [--hover MS] (--text TEXT | FILE...)
"""

import argparse
import os
import subprocess
import sys
import urllib.parse

XDOTOOL = "/usr/bin/xdotool"
SOURCE_SIZE = (120, 60)
STEP_MS = 30            # between two pointer events
MOVE_STEPS = 12         # from the source to the target
HOVER_MS = 15000        # longest wait over the target for it to take the drop
GIVE_UP_MS = 30000      # the whole drag apart from the hover, should anything hang


def write_result(path, word, note=""):
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as result:
        result.write(word + (" " + note if note else "") + "\n")
    os.replace(temporary, path)


def parse_arguments():
    parser = argparse.ArgumentParser(description="Drag files onto a point of the X screen.")
    parser.add_argument("--result", required=True)
    parser.add_argument("--log")
    parser.add_argument("--to", nargs=2, type=int, required=True, metavar=("X", "Y"))
    parser.add_argument("--from", dest="origin", nargs=2, type=int, default=(20, 20),
                        metavar=("X", "Y"), help="top left corner of the source window")
    parser.add_argument("--hover", type=int, default=HOVER_MS, metavar="MS",
                        help="how long to wait over the target for it to take the drop before "
                             "letting go anyway; a drop that is meant to be refused waits all of it")
    parser.add_argument("--text", help="offer only this text, as text/plain")
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    if arguments.text is None and not arguments.files:
        parser.error("give files or --text")
    return arguments


def main():
    arguments = parse_arguments()
    if arguments.log:
        # GTK and xdotool write their warnings to the inherited descriptors;
        # keep them out of the caller's output.
        log = os.open(arguments.log, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(log, 1)
        os.dup2(log, 2)
        os.close(log)
    try:
        run_drag(arguments)
    except Exception as error:  # the caller waits for a result whatever happens
        write_result(arguments.result, "error", repr(error))
        raise


def run_drag(arguments):
    import gi
    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    if Gdk.Display.get_default() is None:
        write_result(arguments.result, "error", "no X display")
        return

    uris = ["file://" + urllib.parse.quote(os.path.abspath(path)) for path in arguments.files]
    target_type = "text/plain" if arguments.text is not None else "text/uri-list"

    # A pop-up window stands where it is put, with or without a window manager.
    window = Gtk.Window(type=Gtk.WindowType.POPUP)
    window.move(*arguments.origin)
    window.set_default_size(*SOURCE_SIZE)
    source = Gtk.EventBox()
    source.add(Gtk.Label(label="text" if arguments.text is not None else
                         "%d file%s" % (len(uris), "" if len(uris) == 1 else "s")))
    window.add(source)
    source.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                           [Gtk.TargetEntry.new(target_type, 0, 0)], Gdk.DragAction.COPY)

    state = {"context": None, "failed": None, "seen_target": False, "done": False}

    def on_begin(_widget, context):
        state["context"] = context

    def on_data_get(_widget, _context, data, _info, _time):
        if arguments.text is not None:
            data.set(data.get_target(), 8, arguments.text.encode("utf-8"))
        else:
            data.set_uris(uris)

    def on_failed(_widget, _context, result):
        state["failed"] = result
        return False

    def finish(word, note=""):
        if not state["done"]:
            state["done"] = True
            write_result(arguments.result, word, note)
            Gtk.main_quit()

    def on_end(_widget, context):
        if state["failed"] is None and context.get_selected_action() != 0:
            finish("accepted")
        elif state["seen_target"]:
            finish("refused", str(state["failed"]))
        else:
            finish("no-target", str(state["failed"]))

    source.connect("drag-begin", on_begin)
    source.connect("drag-data-get", on_data_get)
    source.connect("drag-failed", on_failed)
    source.connect("drag-end", on_end)

    def xdotool(*words):
        subprocess.run([XDOTOOL] + [str(word) for word in words], check=True)

    start_x = arguments.origin[0] + SOURCE_SIZE[0] // 2
    start_y = arguments.origin[1] + SOURCE_SIZE[1] // 2
    end_x, end_y = arguments.to

    def pointer_path():
        xdotool("mousemove", start_x, start_y)
        yield
        xdotool("mousedown", 1)
        yield
        for step in range(1, MOVE_STEPS + 1):
            xdotool("mousemove", start_x + (end_x - start_x) * step // MOVE_STEPS,
                    start_y + (end_y - start_y) * step // MOVE_STEPS)
            yield
        # Small moves over the target until it has answered: the source lets go
        # with a drop only once the target has said it takes one.
        waited = 0
        while waited < arguments.hover:
            context = state["context"]
            if context is not None and context.get_dest_window() is not None:
                state["seen_target"] = True
                if context.get_selected_action() != 0:
                    break
            xdotool("mousemove", end_x + (waited // STEP_MS) % 2, end_y)
            waited += STEP_MS
            yield
        xdotool("mousemove", end_x, end_y)
        yield
        xdotool("mouseup", 1)
        for _ in range(1000 // STEP_MS):
            yield
        if state["context"] is None:
            finish("error", "the pointer's moves did not start a drag")

    steps = pointer_path()

    def next_step():
        try:
            next(steps)
            return True
        except StopIteration:
            return False
        except Exception as error:
            finish("error", repr(error))
            return False

    def start():
        GLib.timeout_add(STEP_MS, next_step)
        return False

    def on_mapped(_widget, _event):
        # Give the X server a moment to show the window before pressing on it.
        GLib.timeout_add(100, start)
        return False

    def give_up():
        finish("error", "the drag did not end within %d ms" % GIVE_UP_MS)
        return False

    window.connect("map-event", on_mapped)
    window.show_all()
    GLib.timeout_add(GIVE_UP_MS + arguments.hover, give_up)
    Gtk.main()
    if not state["done"]:
        finish("error", "the window closed before the drag ended")


if __name__ == "__main__":
    sys.exit(main())
