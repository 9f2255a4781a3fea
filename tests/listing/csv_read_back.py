#!/usr/bin/env python3
"""Both CSV forms of the record-level listing, read back with Python's csv
module, give the same rows: the command line's (commas, no BOM) and the
spreadsheet's (a UTF-8 BOM, ";"). Checks each file's bytes as a spreadsheet
meets them: the BOM only in the spreadsheet form, every line ended by CR LF,
a line end inside a field only within quotes.

csv_read_back.py QVD_CSV_FORMS QVD_CRITICA BIN_FOLDER
"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"
HEADER = ["arquivo", "tabela", "registro", "campo", "posicao", "regra", "valor", "qualificador", "mensagem",
          "omitidas"]
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def rows(data, delimiter):
    # newline="" leaves CR LF inside a quoted field as it stands.
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), delimiter=delimiter, strict=True))


def check_line_ends(name, data):
    # Outside quoted fields, no LF without its CR and no CR without its LF.
    unquoted = re.sub(rb'"(?:[^"]|"")*"', b"", data)
    if re.search(rb"\r(?!\n)|(?<!\r)\n", unquoted):
        fail(name + ": a line not ended by CR LF")
    if not data.endswith(b"\r\n"):
        fail(name + ": the last line is not ended by CR LF")


def compare(what, common_path, spreadsheet_path):
    with open(common_path, "rb") as f:
        common = f.read()
    with open(spreadsheet_path, "rb") as f:
        spreadsheet = f.read()
    if common.startswith(BOM):
        fail(what + ": the command line's form starts with a BOM")
    if not spreadsheet.startswith(BOM):
        fail(what + ": the spreadsheet form does not start with a UTF-8 BOM")
    spreadsheet = spreadsheet[len(BOM):]
    check_line_ends(what + " (comum)", common)
    check_line_ends(what + " (planilha)", spreadsheet)
    a = rows(common, ",")
    b = rows(spreadsheet, ";")
    if not a or a[0] != HEADER:
        fail(what + ": header %r" % (a[:1],))
    if a != b:
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                fail("%s: row %d differs: %r against %r" % (what, i, x, y))
                break
        else:
            fail("%s: %d rows against %d" % (what, len(a), len(b)))
    if any(len(r) != len(HEADER) for r in b):
        fail(what + ": a row without ten fields")
    print("%s: %d rows alike" % (what, len(a)))
    return a


def main():
    forms, critica, bin_folder = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        # A listing of awkward values, through the writer directly.
        common, spreadsheet = os.path.join(work, "comum.csv"), os.path.join(work, "planilha.csv")
        subprocess.run([forms, common, spreadsheet], check=True)
        awkward = compare("awkward values", common, spreadsheet)
        values = {r[6] for r in awkward[1:]}
        for v in ["a;b", "a,b", '"', "l1\r\nl2", "cr\r", "\n", "Jo\u00e3o", "S\u00c3O PAULO, SP; BR"]:
            if v not in values:
                fail("awkward values: %r did not read back" % v)

        # The shipped survival example, through qvd-critica: its own copies,
        # since a run opens its files for itself alone.
        for name in ["tabelas.dbf", "anexos.dbf", "DadosOrn.DBF", "examples/AT_SOB.DBF", "examples/SA_SOB.DBF"]:
            shutil.copy(os.path.join(bin_folder, name), work)
        run = [critica, "--tipo", "0", "--ativos", os.path.join(work, "AT_SOB.DBF"),
               "--saidas", os.path.join(work, "SA_SOB.DBF"), "--catalogo", work, "--limite-detalhes", "0"]
        for extra in [["--detalhes", os.path.join(work, "x.csv")],
                      ["--detalhes", os.path.join(work, "x-planilha.csv"), "--planilha"]]:
            done = subprocess.run(run + extra, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if done.returncode != 1:
                fail("qvd-critica %s: exit %d: %s" % (" ".join(extra), done.returncode, done.stderr.decode()))
                break
        else:
            example = compare("qvd-critica --planilha", os.path.join(work, "x.csv"),
                              os.path.join(work, "x-planilha.csv"))
            if len(example) < 10:
                fail("qvd-critica --planilha: only %d rows from the example" % len(example))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
