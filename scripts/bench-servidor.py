#!/usr/bin/env python3
"""The service's rows of scripts/bench.sh: for each submission folder given,
qvd-servidor on the loopback against qvd-critica on the same files on disk.

  requests/s   uploads answered per second, CLIENTS clients at once
  upload MB/s  the body's rate from the client's first byte to its last
  answer s     from the upload's last byte to the answer's last byte (median)
  cli s        qvd-critica --json --comprovante --detalhes on the files (median)
  bound s      1.2 x cli s + 0.020

Usage: bench-servidor.py BIN_FOLDER [--runs N] [--clients N] [--kind K] FOLDER...
Each FOLDER holds the kind's two tables as qvd-gera writes them.
"""
import argparse
import http.client
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TABLES = {"sobrevivencia": ("AT_SOB", "SA_SOB"), "morte": ("AT_MOR", "SA_MOR"),
          "invalidez": ("AT_INV", "SA_INV"), "renda": ("BE_REN", "SB_REN")}


def multipart(kind, active, exits):
    boundary = "----qvdbench%016x" % random.getrandbits(64)
    parts = []
    for name, value, filename in (("tipo", kind.encode(), None), ("ativos", active, "AT.DBF"),
                                  ("saidas", exits, "SA.DBF")):
        head = '--%s\r\nContent-Disposition: form-data; name="%s"' % (boundary, name)
        if filename:
            head += '; filename="%s"\r\nContent-Type: application/octet-stream' % filename
        parts.append(head.encode() + b"\r\n\r\n" + value + b"\r\n")
    return b"".join(parts) + ("--%s--\r\n" % boundary).encode(), "multipart/form-data; boundary=" + boundary


def one_upload(port, body, ctype):
    """(seconds sending, seconds from the last byte to the answer's last)."""
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    try:
        t0 = time.monotonic()
        c.request("POST", "/api/v1/criticas", body=body, headers={"Content-Type": ctype})
        t1 = time.monotonic()
        r = c.getresponse()
        r.read()
        t2 = time.monotonic()
        if r.status != 201:
            raise SystemExit("bench-servidor: situação %d" % r.status)
        return t1 - t0, t2 - t1
    finally:
        c.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--clients", type=int, default=4)
    ap.add_argument("--kind", default="sobrevivencia")
    args = ap.parse_args()
    at, sa = TABLES[args.kind]
    tmp = tempfile.mkdtemp(prefix="qvd-bench-servidor-")
    work = os.path.join(tmp, "trabalho")
    server = subprocess.Popen([os.path.join(args.bin, "qvd-servidor"), "--endereco", "127.0.0.1:0", "--catalogo",
                               args.bin, "--pasta-trabalho", work, "--guardar-por", "30s"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    port = None
    for raw in server.stderr:
        line = raw.decode("utf-8", "replace")
        if "ouvindo em http://" in line:
            port = int(line.strip().rsplit(":", 1)[1])
            break
    threading.Thread(target=lambda: [None for _ in server.stderr], daemon=True).start()
    if port is None:
        raise SystemExit("bench-servidor: qvd-servidor não começou")
    try:
        print("| %-28s | %10s | %11s | %9s | %9s | %9s | %-6s |" %
              ("files", "requests/s", "upload MB/s", "answer s", "cli s", "bound s", "within"))
        print("|%s|%s|%s|%s|%s|%s|%s|" % ("-" * 30, "-" * 12, "-" * 13, "-" * 11, "-" * 11, "-" * 11, "-" * 8))
        over = False
        for folder in args.folders:
            a, s = os.path.join(folder, at + ".DBF"), os.path.join(folder, sa + ".DBF")
            with open(a, "rb") as f:
                active = f.read()
            with open(s, "rb") as f:
                exits = f.read()
            body, ctype = multipart(args.kind, active, exits)
            cli = []
            for _ in range(args.runs):
                t0 = time.monotonic()
                subprocess.run([os.path.join(args.bin, "qvd-critica"), "--tipo", args.kind, "--ativos", a,
                                "--saidas", s, "--catalogo", args.bin, "--json", os.path.join(tmp, "r.json"),
                                "--comprovante", os.path.join(tmp, "c.json"), "--detalhes", os.path.join(tmp, "d.csv")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                cli.append(time.monotonic() - t0)
            one_upload(port, body, ctype)  # warm
            sends, answers = [], []
            for _ in range(args.runs):
                send, answer = one_upload(port, body, ctype)
                sends.append(send)
                answers.append(answer)
            # Requests per second with several clients at once.
            count = max(args.runs * args.clients, 8)
            lock = threading.Lock()
            left = [count]

            def client():
                while True:
                    with lock:
                        if left[0] == 0:
                            return
                        left[0] -= 1
                    one_upload(port, body, ctype)
            t0 = time.monotonic()
            threads = [threading.Thread(target=client) for _ in range(args.clients)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            rps = count / (time.monotonic() - t0)
            c, ans = statistics.median(cli), statistics.median(answers)
            rate = len(body) / 1e6 / statistics.median(sends)
            bound = 1.2 * c + 0.020
            over |= ans > bound
            name = os.path.basename(folder.rstrip("/"))
            print("| %-28s | %10.1f | %11.0f | %9.3f | %9.3f | %9.3f | %-6s |" %
                  (name, rps, rate, ans, c, bound, "yes" if ans <= bound else "NO"), flush=True)
        if over:
            print("bench-servidor: an answer is over its bound on some line", file=sys.stderr)
    finally:
        server.terminate()
        server.wait(60)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
