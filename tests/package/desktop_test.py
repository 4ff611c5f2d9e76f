#!/usr/bin/python3
"""The installed packages through the desktop's own machinery.

  desktop_test.py installed WORK FOLDER... [--factory] [--glycin] [--qt PROBE...]
      MIME types and GdkPixbuf loading, each held to vantrel; with --factory
      thumbnails through GNOME's thumbnail factory (the thumbnailer sandboxed
      as Nautilus runs it); with --glycin every picture through glycin's own
      bubblewrap sandbox and Vantrel's glycin loader, as GNOME's Image Viewer
      loads it; with --qt each probe program reads every picture through the
      Qt plugins installed where Qt looks
  desktop_test.py removed WORK FOLDER... [--qt PROBE...]
      what removed packages leave: the MIME type and the loaders are gone

Runs under Debian's /usr/bin/python3, whose python3-gi drives GNOME's
libraries. The FOLDERs hold the generated "*.iff" pictures and the corpus
files, which are read where they are.
"""
import argparse
import os
import shutil
import subprocess
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

# One picture of each form type with and without transparency, and larger
# ones that the thumbnail shrinks.
FACTORY_PICTURES = [
    "ilbm-mask-plane", "ilbm-ham6-packed", "ilbm-wide-packed", "sham-320x256", "ilbm8lores",
    "pbm-indexed8", "pbm-rgba32-packed", "acbm-ham8", "acbm-indexed5-mask-plane", "acbm-rgb24",
]
NAMES = ["{}.iff", "{}.lbm", "{}.acbm", "{}"]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def form_type(path):
    with open(path, "rb") as f:
        return f.read(12)[8:12].decode("latin-1")


def rgba(pixbuf):
    """The pixels as straight RGBA rows without padding."""
    if not pixbuf.get_has_alpha():
        pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
    data, stride, row = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_width() * 4
    return (pixbuf.get_width(), pixbuf.get_height(),
            b"".join(data[y * stride:y * stride + row] for y in range(pixbuf.get_height())))


def content_type(path):
    info = Gio.File.new_for_path(path).query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None)
    return info.get_content_type()


def vantrel(*args):
    return subprocess.run(["vantrel", *args], capture_output=True, text=True)


def pictures(folders):
    return sorted((os.path.join(folder, n) for folder in folders for n in os.listdir(folder)
                   if n.endswith((".iff", ".ilbm"))), key=os.path.basename)


def converted(work, path):
    """What vantrel convert --aspect writes for the picture (each pixel repeated
    by its pixel aspect, as viewers show it), made once per run."""
    png = os.path.join(work, os.path.basename(path).rsplit(".", 1)[0] + "-convert.png")
    if not os.path.exists(png):
        run = vantrel("convert", "--aspect", path, "-o", png)
        check(run.returncode == 0, f"vantrel convert {path}: {run.stderr.strip()}")
    return png


def factory_thumbnail(factory, path):
    uri = Gio.File.new_for_path(path).get_uri()
    mime = content_type(path)
    mtime = int(os.stat(path).st_mtime)
    if not factory.can_thumbnail(uri, mime, mtime):
        return mime, None
    try:
        return mime, factory.generate_thumbnail(uri, mime, None)
    except GLib.Error:
        return mime, None


def test_factory(folders, work):
    gi.require_version("GnomeDesktop", "3.0")
    from gi.repository import GnomeDesktop
    factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.LARGE)
    made = 0
    for name in FACTORY_PICTURES:
        source = next((p for p in pictures(folders) if os.path.basename(p).rsplit(".", 1)[0] == name), None)
        if source is None:
            print(f"GNOME thumbnail factory: {name} is not here (the corpus is missing?), skipped")
            continue
        reference = os.path.join(work, name + "-reference.png")
        run = vantrel("thumbnail", "-s", "256", source, reference)
        check(run.returncode == 0, f"vantrel thumbnail {name}: {run.stderr.strip()}")
        expected = rgba(GdkPixbuf.Pixbuf.new_from_file(reference))
        for pattern in NAMES:
            copy = os.path.join(work, pattern.format(name))
            shutil.copyfile(source, copy)
            mime, thumbnail = factory_thumbnail(factory, copy)
            label = f"{os.path.basename(copy)} ({form_type(copy)}, {mime})"
            check(thumbnail is not None, f"factory made no thumbnail of {label}")
            if thumbnail is not None:
                check(rgba(thumbnail) == expected, f"factory thumbnail of {label} differs from vantrel's")
                made += 1
    print(f"GNOME thumbnail factory: {made} thumbnails, each equal to vantrel thumbnail's")

    damaged = os.path.join(work, "damaged.iff")
    with open(find(folders, "ilbm-mask-plane.iff"), "rb") as f:
        data = f.read()
    with open(damaged, "wb") as f:
        f.write(data[:40])
    mime, thumbnail = factory_thumbnail(factory, damaged)
    check(thumbnail is None, "factory made a thumbnail of a damaged file")
    run = vantrel("thumbnail", damaged, os.path.join(work, "damaged.png"))
    check(run.returncode == 1 and "damaged.iff" in run.stderr, f"vantrel thumbnail on a damaged file: {run}")
    check(not os.path.exists(os.path.join(work, "damaged.png")), "a failed thumbnail left a file")


def find(folders, name):
    return next(os.path.join(f, name) for f in folders if os.path.exists(os.path.join(f, name)))


def test_pixbuf(folders, work):
    loaded = 0
    for path in pictures(folders):
        name = os.path.basename(path).rsplit(".", 1)[0]
        png = converted(work, path)
        bare = os.path.join(work, name + "-bare")
        shutil.copyfile(path, bare)
        expected = rgba(GdkPixbuf.Pixbuf.new_from_file(png))
        for candidate in (path, bare):
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(candidate)
            check(rgba(pixbuf) == expected, f"GdkPixbuf's {os.path.basename(candidate)} differs from vantrel convert --aspect's")
            loaded += 1
        # Viewers such as Eye of GNOME feed a GdkPixbufLoader piece by piece.
        loader = GdkPixbuf.PixbufLoader.new()
        with open(bare, "rb") as f:
            data = f.read()
        for at in range(0, len(data), 1000):
            loader.write(data[at:at + 1000])
        loader.close()
        check(rgba(loader.get_pixbuf()) == expected, f"GdkPixbufLoader's {name} differs from vantrel convert --aspect's")
        fmt, _, _ = GdkPixbuf.Pixbuf.get_file_info(bare)
        check(fmt is not None and fmt.get_name() == "amiga-iff", f"{name}: format {fmt and fmt.get_name()}")
    print(f"GdkPixbuf: {loaded} pictures loaded by name, and each again through a PixbufLoader in pieces, "
          "equal to vantrel convert --aspect's")

    for label, data, says in [("truncated", open(find(folders, "acbm-ham8.iff"), "rb").read()[:30],
                               "BMHD"),
                              ("empty colour map", b"FORM\0\0\0\x0cPBM CMAP\0\0\0\0", "no entries")]:
        path = os.path.join(work, "broken.iff")
        with open(path, "wb") as f:
            f.write(data)
        try:
            GdkPixbuf.Pixbuf.new_from_file(path)
            check(False, f"GdkPixbuf loaded a {label} file")
        except GLib.Error as error:
            check(says in error.message, f"{label}: GdkPixbuf error '{error.message}' does not say '{says}'")

    # The loader states the package's licence as its copyright file does.
    fmt = next(f for f in GdkPixbuf.Pixbuf.get_formats() if f.get_name() == "amiga-iff")
    with open("/usr/share/doc/vantrel/copyright") as f:
        licence = next(line.split(":", 1)[1].strip() for line in f if line.startswith("License:"))
    check(fmt.get_license() == licence, f"the loader's licence '{fmt.get_license()}' is not '{licence}'")


def test_mime(folders, work):
    acbm = os.path.join(work, "acbm-picture")
    ilbm = os.path.join(work, "ilbm-picture")
    shutil.copyfile(find(folders, "acbm-rgb24.iff"), acbm)
    shutil.copyfile(find(folders, "ilbm-grey8.iff"), ilbm)
    check(content_type(acbm) == "image/x-acbm", f"ACBM file without extension is {content_type(acbm)}")
    check(Gio.content_type_is_a("image/x-acbm", "application/x-iff"), "image/x-acbm is no application/x-iff")
    check(Gio.content_type_guess("picture.acbm", None)[0] == "image/x-acbm", "*.acbm is not image/x-acbm")
    check(content_type(ilbm) == "image/x-ilbm", f"ILBM file without extension is {content_type(ilbm)}")


def glycin_rgba(frame):
    """A glycin frame as straight RGBA rows without padding."""
    fmt = int(frame.get_memory_format())
    check(fmt in (5, 7), f"glycin frame in memory format {fmt}, not RGBA or RGB")
    data, stride = frame.get_buf_bytes().get_data(), frame.get_stride()
    width, height = frame.get_width(), frame.get_height()
    rows = []
    for y in range(height):
        row = data[y * stride:y * stride + width * (4 if fmt == 5 else 3)]
        rows.append(row if fmt == 5 else b"".join(row[x:x + 3] + b"\xff" for x in range(0, len(row), 3)))
    return width, height, b"".join(rows)


def glycin_load(path):
    gi.require_version("Gly", "1")
    from gi.repository import Gly
    loader = Gly.Loader.new(Gio.File.new_for_path(path))
    # The real sandbox: bubblewrap and glycin's seccomp filter, as Loupe runs it.
    loader.set_sandbox_selector(Gly.SandboxSelector.BWRAP)
    image = loader.load()
    return image, image.next_frame()


def test_glycin(folders, work):
    loaded = 0
    for path in pictures(folders):
        name = os.path.basename(path)
        try:
            image, frame = glycin_load(path)
        except GLib.Error as error:
            check(False, f"glycin could not load {name}: {error.message}")
            continue
        expected = rgba(GdkPixbuf.Pixbuf.new_from_file(converted(work, path)))
        check(glycin_rgba(frame) == expected, f"glycin's {name} differs from vantrel convert --aspect's")
        check(image.get_mime_type() in ("image/x-ilbm", "image/x-acbm"), f"{name}: glycin saw {image.get_mime_type()}")
        loaded += 1
    print(f"glycin (bubblewrap sandbox): {loaded} pictures through Vantrel's loader, equal to vantrel convert --aspect's")

    damaged = os.path.join(work, "glycin-damaged.iff")
    with open(find(folders, "acbm-ham8.iff"), "rb") as f:
        data = f.read()
    with open(damaged, "wb") as f:
        f.write(data[:30])
    try:
        glycin_load(damaged)
        check(False, "glycin loaded a damaged file")
    except GLib.Error as error:
        check("BMHD" in error.message, f"glycin's error for a damaged file does not say what is wrong: {error.message}")


def test_qt(probes, folders, work):
    paths = pictures(folders)
    for path in paths:
        converted(work, path)
    for probe in probes:
        run = subprocess.run([probe, work, *paths], capture_output=True, text=True,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        print(run.stdout.strip())
        check(run.returncode == 0, f"{os.path.basename(probe)}: {run.stderr.strip()}")


def test_removed(folders, work, probes):
    acbm = os.path.join(work, "acbm-picture")
    shutil.copyfile(find(folders, "acbm-rgb24.iff"), acbm)
    check(content_type(acbm) == "application/x-iff", f"after removal an ACBM file is {content_type(acbm)}")
    names = [f.get_name() for f in GdkPixbuf.Pixbuf.get_formats()]
    check("amiga-iff" not in names, "the loader is still in gdk-pixbuf's formats")
    for probe in probes:
        run = subprocess.run([probe, "--absent", find(folders, "ilbm-grey8.iff")], capture_output=True, text=True,
                             env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        print(run.stdout.strip())
        check(run.returncode == 0, f"{os.path.basename(probe)}: a Qt plugin still reads the pictures")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["installed", "removed"])
    parser.add_argument("work")
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--factory", action="store_true")
    parser.add_argument("--glycin", action="store_true")
    parser.add_argument("--qt", nargs="*", default=[])
    args = parser.parse_args()
    folders = [f for f in args.folders if os.path.isdir(f)]
    os.makedirs(args.work, exist_ok=True)
    if args.mode == "installed":
        test_mime(folders, args.work)
        test_pixbuf(folders, args.work)
        if args.factory:
            test_factory(folders, args.work)
        if args.glycin:
            test_glycin(folders, args.work)
        test_qt(args.qt, folders, args.work)
    else:
        test_removed(folders, args.work, args.qt)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
