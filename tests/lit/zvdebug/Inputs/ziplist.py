# Lists a ZIP archive after a full integrity test: one line per entry with
# its name, compression method and comment.  Exits 1 when the archive is not
# a complete, readable ZIP file.
import sys
import zipfile

try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        bad = z.testzip()
        if bad is not None:
            print("BAD ENTRY", bad)
            sys.exit(1)
        for info in z.infolist():
            method = "deflate" if info.compress_type == zipfile.ZIP_DEFLATED else str(info.compress_type)
            print("ENTRY %s %s [%s]" % (info.filename, method, info.comment.decode()))
except zipfile.BadZipFile as e:
    print("NOT A ZIP", e)
    sys.exit(1)
