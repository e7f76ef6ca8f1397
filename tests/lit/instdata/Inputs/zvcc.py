#!/usr/bin/env python3
"""Runs the installed cprep and vem over C sources the way the KOR18
compiler driver does for a C90 build (its command files: include
directories, predefined macros and sizes, the forced include, the parser's
qualifier definitions and target options), and reports every source that
gives a message or a non-zero status.

usage: zvcc.py --kor KOR --chip CHIP --variant c90|c99 --out DIR
               [-D NAME ...] [--each NAME,NAME... ...] [--quiet] SOURCE...

With --each options every source is compiled once per option, with that
option's macros besides the -D ones.

The c99 variant stands in for the driver's C99 front end: the same tools
with the C99 library's include directory, 32-bit float and double, the
64-bit long long and __STDC_VERSION__ 199901L.  Prints one line "ok NAME"
per clean source (nothing with --quiet) and the messages of the others;
the exit status is 1 when any source gave a message."""
import argparse
import os
import subprocess
import sys

CMACROS = """-D_TVG_CODE_
-D__STACK_COMPILED=1
-D__STACK_HYBRID=2
-D__STACK_REENTRANT=4
-D__STACK=__STACK_COMPILED
-D__ADDRQUAL_IGNORE=1
-D__ADDRQUAL_REQUEST=2
-D__ADDRQUAL_REQUIRE=4
-D__ADDRQUAL_REJECT=8
-D__ADDRQUAL=__ADDRQUAL_IGNORE
-D__ZV
-D__ZV8
-D__ZV__
-D__ZV8__
-D__ZV8_VERSION=2290
-DMORVEN_C
-D__CC_NONE=0x0
-D__CC_RAM=0x1
-D__CODECOV=__CC_NONE
-D__OPTIM_FLAGS=0x400100
-D__OPTIM_LEVEL=0""".split("\n")

QUALIFIERS = """-QCu,0,const
-QN_,0,near
-QI_,0,interrupt
-QS_,0,persistent
-QT_,0,inline
-QQ,0,__pack
-QR_,0,reentrant
-QR_,0,software
-QJ_,0,nonreentrant
-QJ_,0,compiled
-QU,0,__discrete
-QAx,0,__mintvg
-QE_,0,eeprom
-QL_,0,low_priority
-QH_,0,high_priority
-Q00,1512,__invariant
-Q00,1512,__stable
-Q00,0,restrict
-QW_s,0,bank0
-QX_s,0,bank1
-QY_s,0,bank2
-QZ_s,0,bank3
-QB_,0,bdata
-QFu_,0,far
-QPu,0,__rom
-QMu,0,__ram""".split("\n")


def write_cmd(path, args):
    with open(path, "w") as f:
        for a in args:
            f.write(a + "\n")


def run(tool, cmd):
    p = subprocess.run([tool, "@" + cmd], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return p.returncode, p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kor", required=True)
    ap.add_argument("--chip", required=True)
    ap.add_argument("--variant", choices=["c90", "c99"], required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("-D", dest="defines", action="append", default=[])
    ap.add_argument("--each", action="append", default=[])
    ap.add_argument("--quiet", action="store_true")
    ap.add_argument("sources", nargs="+")
    opts = ap.parse_args()

    inc = os.path.join(opts.kor, "include")
    dat = os.path.join(opts.kor, "dat")
    chip = opts.chip
    c99 = opts.variant == "c99"
    fsize = 4 if c99 else 3
    os.makedirs(opts.out, exist_ok=True)

    def prep_options(extra):
        prep = ["--edf=" + os.path.join(dat, "en_msgs.txt"),
                "-I" + os.path.join(inc, opts.variant), "-I" + os.path.join(inc, "proc"), "-I" + inc]
        prep += ["-D" + d for d in opts.defines + extra]
        prep += CMACROS
        prep += ["-D_CLIB_VERSION=" + ("1999" if c99 else "1990"), "-N255"]
        if not c99:
            prep += ["-D_MVN_VER_MAJOR_=11", "-D_MVN_VER_MINOR_=29", "-D_MVN_VER_PLVL_=0",
                     "-D_MVN_VER_PATCH_=48"]
        prep += ["-D__%s" % chip, "-D__%s__" % chip, "-D_%s" % chip,
                 "-SP3,3,3,3,3,3,3", "-S1,2,2,3,4,%d,%d" % (fsize, fsize),
                 "-D__ZV", "-D__ZV8", "-D_HAS_INT24",
                 "-D__SIZEOF_CHAR__=1", "-D__SIZEOF_SHORT__=2", "-D__SIZEOF_INT__=2",
                 "-D__SIZEOF_SHORT_LONG__=3", "-D__SIZEOF_INT24__=3", "-D__SIZEOF___INT24__=3",
                 "-D__SIZEOF_LONG__=4", "-D__SIZEOF_LONG_LONG__=%d" % (8 if c99 else 4),
                 "-D__SIZEOF_FLOAT__=%d" % fsize, "-D__SIZEOF_DOUBLE__=%d" % fsize,
                 "-D__SIZEOF_LONG_DOUBLE__=%d" % fsize,
                 "-D_KOR18", "-D__TRADITIONAL18__=1", "-D__KORC18__", "-D_VAV_"]
        if c99:
            prep += ["-D__STDC_VERSION__=199901L"]
        return prep

    parser = ["--edf=" + os.path.join(dat, "en_msgs.txt"), "--cmode=mvn",
              "-Tunsupported,s", "-Tdeprecated", "-Taddress,i",
              "--longlong=%d" % (1 if c99 else 0)]
    if c99:
        parser += ["--bool=1"]
    parser += QUALIFIERS
    parser += ["-v", "-N255", "-u", "-fp",
               "--cfgdata=" + os.path.join(dat, "cfgdata", chip.lower() + ".cfgdata"),
               "--cfgmap=" + os.path.join(dat, "cfgmap", chip.lower() + ".cfgmap"),
               "-Gstrings,const", "-M", "-B", "-Y", "-r", "-J"]

    runs = [m.split(",") for m in opts.each] if opts.each else [[]]
    bad = 0
    for n, extra in enumerate(runs):
        prep = prep_options(extra)
        label = " [%s]" % " ".join(extra) if opts.each else ""
        for src in opts.sources:
            base = os.path.join(opts.out, "%s.%d" % (os.path.splitext(os.path.basename(src))[0], n))
            write_cmd(base + ".prep.cmd", prep + [src, base + ".pre", "--include=language_support.h"])
            rc, text = run("cprep", base + ".prep.cmd")
            if rc == 0 and not text:
                write_cmd(base + ".vem.cmd", parser + [base + ".pre", base + ".vem", base + ".work"])
                rc, text = run("vem", base + ".vem.cmd")
            if rc != 0 or text:
                bad = 1
                print("FAILED %s%s (status %d)" % (os.path.basename(src), label, rc))
                sys.stdout.write(text)
            elif not opts.quiet:
                print("ok %s%s" % (os.path.basename(src), label))
    return bad


if __name__ == "__main__":
    sys.exit(main())
