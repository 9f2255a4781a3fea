#!/usr/bin/env python3
"""qvd-servidor from outside, on the loopback: the API's answers against
qvd-critica's on the same files, the bad requests, the bounds (413, 503, the
deadlines of slow clients), the load of many clients, the results' expiry and
the end on SIGTERM. Standard library only.

Usage: servidor_api.py BIN_FOLDER [--carga N] [--clientes N] [--lentos N]
BIN_FOLDER holds qvd-servidor, qvd-critica, qvd-gera, the catalogue and the
shipped examples (the build's bin folder).
"""
import argparse
import http.client
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FALHOU: " + what, flush=True)
    return cond


# --------------------------------------------------------------- the server

class Server:
    def __init__(self, bin_dir, work, *extra, env=None):
        self.work = work
        self.proc = subprocess.Popen(
            [os.path.join(bin_dir, "qvd-servidor"), "--endereco", "127.0.0.1:0",
             "--catalogo", bin_dir, "--pasta-trabalho", work, *extra],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env or os.environ.copy())
        self.lines = []
        self.port = None
        ready = threading.Event()

        def read():
            for raw in self.proc.stderr:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                self.lines.append(line)
                if "ouvindo em http://" in line and self.port is None:
                    self.port = int(line.rsplit(":", 1)[1])
                    ready.set()
            ready.set()
        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()
        if not ready.wait(30) or self.port is None:
            raise SystemExit("qvd-servidor não começou a ouvir:\n" + "\n".join(self.lines))

    def connection(self, timeout=120):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, timeout=120):
        c = self.connection(timeout)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            data = r.read()
            return r.status, dict((k.lower(), v) for k, v in r.getheaders()), data
        finally:
            c.close()

    def healthy(self):
        status, _, body = self.request("GET", "/saude")
        return status == 200 and json.loads(body) == {"estado": "ok"}

    def peak_memory_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def metric(self, name):
        _, _, body = self.request("GET", "/metricas")
        for line in body.decode().splitlines():
            if line.startswith(name + " "):
                return float(line.split()[1])
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        code = self.proc.wait(60)
        self.reader.join(10)
        return code


# --------------------------------------------------------------- requests

def multipart(fields):
    """fields: (name, value bytes, file name or None). A body and its type."""
    boundary = "----qvd%016x" % random.getrandbits(64)
    out = bytearray()
    for name, value, filename in fields:
        out += b"--" + boundary.encode() + b"\r\n"
        disp = 'Content-Disposition: form-data; name="%s"' % name
        if filename is not None:
            disp += '; filename="%s"' % filename
        out += disp.encode("utf-8") + b"\r\n"
        if filename is not None:
            out += b"Content-Type: application/octet-stream\r\n"
        out += b"\r\n" + value + b"\r\n"
    out += b"--" + boundary.encode() + b"--\r\n"
    return bytes(out), "multipart/form-data; boundary=" + boundary


def read(path):
    with open(path, "rb") as f:
        return f.read()


def submission(kind, active, exits, names=None):
    names = names or (os.path.basename(active), os.path.basename(exits))
    return [("tipo", kind.encode(), None), ("ativos", read(active), names[0]), ("saidas", read(exits), names[1])]


def post(server, path, fields, timeout=300):
    body, ctype = multipart(fields)
    return server.request("POST", path, body, {"Content-Type": ctype}, timeout)


def post_retrying(server, fields):
    """Posts until the service has room, after each 503's Retry-After."""
    body, ctype = multipart(fields)
    for _ in range(200):
        status, headers, data = server.request("POST", "/api/v1/criticas", body, {"Content-Type": ctype}, 300)
        if status != 503:
            return status, headers, data
        time.sleep(float(headers.get("retry-after", "1")))
    return status, headers, data


# --------------------------------------------------------------- the answers

def comparable(summary):
    """A summary without what differs between two runs of the same files: the
    clock, the paths, and the service's own two members."""
    s = json.loads(summary) if isinstance(summary, (bytes, str)) else json.loads(json.dumps(summary))
    for key in ("inicio", "fim", "identificador", "links"):
        s.pop(key, None)

    def strip(v):
        if isinstance(v, dict):
            return {k: strip(x) for k, x in v.items() if k != "caminho"}
        if isinstance(v, list):
            return [strip(x) for x in v]
        return v
    return strip(s)


def cli_summary(bin_dir, kind, active, exits):
    r = subprocess.run([os.path.join(bin_dir, "qvd-critica"), "--tipo", kind, "--ativos", active, "--saidas", exits,
                        "--catalogo", bin_dir, "--json", "-"], capture_output=True)
    return r.stdout


def cli_report(bin_dir, kind, active, exits):
    r = subprocess.run([os.path.join(bin_dir, "qvd-critica"), "--tipo", kind, "--ativos", active, "--saidas", exits,
                        "--catalogo", bin_dir, "--relatorio", "-"], capture_output=True)
    return r.stdout


def report_lines(data):
    """The report's lines but the clock's and the files' names."""
    keep = []
    for line in data.decode("cp1252").split("\r\n"):
        if line.startswith(("Início do processamento:", "Fim do processamento:", "Arquivo:")):
            continue
        keep.append(line)
    return keep


def expect_error(status, data, want, what):
    ok = check(status == want, "%s: situação %d, esperada %d (%r)" % (what, status, want, data[:200]))
    try:
        doc = json.loads(data)
        ok = check(isinstance(doc.get("erro"), str) and doc["erro"], what + ": sem {\"erro\": ...}") and ok
    except ValueError:
        ok = check(False, what + ": resposta que não é JSON: %r" % data[:200])
    return ok


# --------------------------------------------------------------- the tests

def test_every_kind(server, bin_dir, pairs):
    """Each pair: the answer is the command line's summary, its outputs are
    served, the report is the command line's."""
    for kind, active, exits in pairs:
        what = "%s %s" % (kind, os.path.basename(active))
        status, headers, data = post(server, "/api/v1/criticas", submission(kind, active, exits))
        if not check(status == 201, "%s: situação %d: %r" % (what, status, data[:300])):
            continue
        doc = json.loads(data)
        check(comparable(doc) == comparable(cli_summary(bin_dir, kind, active, exits)),
              what + ": resumo diferente do da linha de comando")
        ident = doc.get("identificador", "")
        check(len(ident) == 32 and all(c in "0123456789abcdef" for c in ident), what + ": identificador " + ident)
        links = doc.get("links", {})
        check(links.get("pagina") == "/resultados/" + ident, what + ": links.pagina")
        # The uploads go as their run ends; the result's folder keeps only its outputs.
        kept = sorted(os.listdir(os.path.join(server.work, ident))) if os.path.isdir(os.path.join(server.work, ident)) else []
        check(kept and not [f for f in kept if f.lower().endswith(".dbf")], what + ": a pasta do resultado guarda %r" % kept)
        check(doc["arquivos"]["ativos"]["caminho"] == os.path.basename(active), what + ": caminho do envio")
        for key in ("relatorio", "ocorrencias", "resumo", "comprovante"):
            if links.get(key) is None:
                check(False, what + ": sem links." + key)
                continue
            st, hd, body = server.request("GET", links[key])
            check(st == 200 and body, "%s: GET %s deu %d" % (what, key, st))
            if key == "resumo":
                check(comparable(body) == comparable(doc), what + ": resumo.json diferente da resposta")
            if key == "relatorio":
                check(report_lines(body) == report_lines(cli_report(bin_dir, kind, active, exits)),
                      what + ": relatório diferente do da linha de comando")
                check(b"Arquivo: " + os.path.basename(active).encode() + b"\r\n" in body,
                      what + ": a linha Arquivo: mostra o nome enviado")
                check(b"/tmp" not in body and server.work.encode() not in body,
                      what + ": o relatório mostra um caminho do servidor")
            if key == "comprovante":
                receipt = json.loads(body)
                check(receipt["arquivos"]["ativos"]["nome"] == os.path.basename(active),
                      what + ": o comprovante nomeia o envio")
        st, _, page = server.request("GET", links["pagina"])
        check(st == 200 and b"<html" in page.lower(), what + ": página do resultado %d" % st)


def test_form(server, active, exits):
    body, ctype = multipart(submission("sobrevivencia", active, exits))
    st, hd, _ = server.request("POST", "/criticar", body, {"Content-Type": ctype})
    check(st == 303 and hd.get("location", "").startswith("/resultados/"), "formulário: %d %r" % (st, hd))
    if st == 303:
        st, _, page = server.request("GET", hd["location"])
        check(st == 200, "formulário: página do resultado %d" % st)
    st, hd, page = post(server, "/criticar", [("tipo", b"0", None)])
    check(400 <= st < 500 and "text/html" in hd.get("content-type", ""), "formulário sem arquivos: %d" % st)


def test_names(server, bin_dir, active, exits):
    """A client's name is shown made harmless, never used as a path."""
    names = ("../../etc/AT\x01Arquivo: falso.DBF", "C:\\dados\\SA_SOB.DBF")
    st, _, data = post(server, "/api/v1/criticas", submission("0", active, exits, names))
    if not check(st == 201, "nomes: situação %d" % st):
        return
    doc = json.loads(data)
    check(doc["arquivos"]["ativos"]["caminho"] == "AT_Arquivo_ falso.DBF", "nomes: %r" % doc["arquivos"]["ativos"]["caminho"])
    check(doc["arquivos"]["saidas"]["caminho"] == "SA_SOB.DBF", "nomes: %r" % doc["arquivos"]["saidas"]["caminho"])
    st, _, rep = server.request("GET", doc["links"]["relatorio"])
    check(b"Arquivo: AT_Arquivo_ falso.DBF\r\n" in rep and b"Arquivo: falso" not in rep, "nomes: o relatório")
    check(not os.path.exists("/etc/AT"), "nomes: um arquivo fora da pasta de trabalho")


def test_bad_requests(server, active, exits, other):
    at, sa = read(active), read(exits)
    cases = [
        ("arquivo vazio", [("tipo", b"0", None), ("ativos", b"", "AT_SOB.DBF"), ("saidas", sa, "SA_SOB.DBF")], 400),
        ("falta saidas", [("tipo", b"0", None), ("ativos", at, "AT_SOB.DBF")], 400),
        ("falta tipo", [("ativos", at, "AT_SOB.DBF"), ("saidas", sa, "SA_SOB.DBF")], 400),
        ("tipo inválido", [("tipo", b"9", None), ("ativos", at, "AT_SOB.DBF"), ("saidas", sa, "SA_SOB.DBF")], 400),
        ("ativos duas vezes", [("tipo", b"0", None), ("ativos", at, "A.DBF"), ("ativos", at, "B.DBF"),
                               ("saidas", sa, "SA_SOB.DBF")], 400),
    ]
    for what, fields, want in cases:
        st, _, data = post(server, "/api/v1/criticas", fields)
        expect_error(st, data, want, what)
        check(server.healthy(), what + ": o serviço parou de responder")

    body, ctype = multipart(submission("0", active, exits))
    raw = [
        ("multipart truncado", body[: len(body) // 2], ctype),
        ("multipart sem fim", body[: body.rfind(b"--" + ctype.split("=", 1)[1].encode())], ctype),
        ("sem boundary", body, "multipart/form-data"),
        ("não é multipart", b"tipo=0", "application/x-www-form-urlencoded"),
        ("lixo", os.urandom(3000), ctype),
    ]
    for what, data, ct in raw:
        st, _, answer = server.request("POST", "/api/v1/criticas", data, {"Content-Type": ct})
        expect_error(st, answer, 400, what)
        check(server.healthy(), what + ": o serviço parou de responder")

    # A file that is not a table: the run says so, as the command line does.
    st, _, data = post(server, "/api/v1/criticas", [("tipo", b"0", None), ("ativos", b"isto n\xe3o \xe9 DBF\n" * 50, "AT.DBF"),
                                                   ("saidas", sa, "SA_SOB.DBF")])
    if check(st == 201, "não DBF: situação %d" % st):
        doc = json.loads(data)
        check(doc["statusSaida"] == 3 and doc["erro"], "não DBF: %r" % doc.get("erro"))
    check(server.healthy(), "não DBF: o serviço parou de responder")

    for path in ("/api/v1/criticas/0123456789abcdef0123456789abcdef/resumo.json",
                 "/api/v1/criticas/../../etc/passwd", "/api/v1/criticas/x/relatorio.txt", "/nada"):
        st, _, data = server.request("GET", path)
        expect_error(st, data, 404, "GET " + path)
    st, hd, _ = server.request("GET", "/resultados/0123456789abcdef0123456789abcdef")
    check(st == 404 and "text/html" in hd.get("content-type", ""), "página desconhecida: %d" % st)
    st, _, data = server.request("GET", "/api/v1/criticas")
    expect_error(st, data, 405, "GET /api/v1/criticas")

    # The receipt's check: the same files, and another active file.
    st, _, data = post(server, "/api/v1/criticas", submission("0", active, exits))
    receipt = server.request("GET", json.loads(data)["links"]["comprovante"])[2]
    fields = [("comprovante", receipt, "comprovante.json"), ("ativos", at, os.path.basename(active)),
              ("saidas", sa, os.path.basename(exits))]
    st, _, data = post(server, "/api/v1/conferencias", fields)
    if check(st == 200, "conferência igual: %d %r" % (st, data[:200])):
        doc = json.loads(data)
        check(doc["confere"] is True and all(a["igual"] for a in doc["areas"]) and doc["areas"],
              "conferência igual: %r" % doc)
    fields[1] = ("ativos", read(other), os.path.basename(active))
    st, _, data = post(server, "/api/v1/conferencias", fields)
    if check(st == 200, "conferência diferente: %d" % st):
        doc = json.loads(data)
        differing = [a["titulo"] for a in doc["areas"] if not a["igual"]]
        check(doc["confere"] is False and any("ativos" in t for t in differing), "conferência diferente: %r" % differing)
    st, _, data = post(server, "/api/v1/conferencias", [("comprovante", b"{}", "c.json"), ("ativos", at, "A.DBF")])
    expect_error(st, data, 400, "comprovante que não é um")
    check(server.healthy(), "conferência: o serviço parou de responder")


def test_other_routes(server):
    for path, kind in (("/", "text/html"), ("/estilo.css", "text/css"), ("/pagina.js", "javascript"),
                       ("/metricas", "text/plain"), ("/api/v1/openapi.json", "application/json")):
        st, hd, body = server.request("GET", path)
        check(st == 200 and kind in hd.get("content-type", ""), "GET %s: %d %s" % (path, st, hd.get("content-type")))
        if path == "/api/v1/openapi.json":
            try:
                json.loads(body)
            except ValueError:
                check(False, "openapi.json não é JSON")
    text = server.request("GET", "/metricas")[2].decode()
    for name in ("qvd_criticas_total", "qvd_registros_total", "qvd_recusas_total", "qvd_critica_duracao_segundos_count"):
        check(name in text, "métrica " + name)


def test_load(server, bin_dir, pairs, uploads, clients):
    expected = {p: comparable(cli_summary(bin_dir, *p)) for p in pairs}
    bodies = {p: submission(*p) for p in pairs}
    jobs = [pairs[i % len(pairs)] for i in range(uploads)]
    lock = threading.Lock()
    results = {"ok": 0, "bytes": 0}

    def client():
        while True:
            with lock:
                if not jobs:
                    return
                p = jobs.pop()
            st, _, data = post_retrying(server, bodies[p])
            good = st == 201 and comparable(data) == expected[p]
            with lock:
                results["ok"] += good
                results["bytes"] += sum(len(v) for _, v, _ in bodies[p])
            check(good, "carga %s: situação %d" % (os.path.basename(p[1]), st))

    started = time.monotonic()
    threads = [threading.Thread(target=client) for _ in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - started
    print("carga: %d envios de %d clientes, %d iguais ao qvd-critica, %.0f MB em %.1f s" %
          (uploads, clients, results["ok"], results["bytes"] / 1e6, took), flush=True)
    return results["bytes"]


def slow_clients(server, count, outcomes):
    """Half send their headers a byte a second, half their body: the first are
    cut with no answer, the second get 408."""
    def one(i):
        s = socket.create_connection(("127.0.0.1", server.port), timeout=60)
        try:
            if i % 2 == 0:
                payload = b"GET /saude HTTP/1.1\r\nHost: x\r\nX-Lento: " + b"a" * 100
            else:
                s.sendall(b"POST /api/v1/criticas HTTP/1.1\r\nHost: x\r\n"
                          b"Content-Type: multipart/form-data; boundary=abc\r\nContent-Length: 100000\r\n\r\n")
                payload = b"--abc\r\n" + b"x" * 200
            answer = b""
            for b in payload:
                try:
                    s.sendall(bytes([b]))
                except OSError:
                    break
                s.settimeout(1.0)
                try:
                    got = s.recv(4096)
                    if not got:
                        break
                    answer += got
                    break
                except socket.timeout:
                    continue
                except OSError:
                    break
            s.settimeout(15)
            try:
                while True:
                    got = s.recv(4096)
                    if not got:
                        break
                    answer += got
            except OSError:
                pass
            outcomes[i] = ("cabecalho" if i % 2 == 0 else "corpo", answer)
        finally:
            s.close()

    threads = [threading.Thread(target=one, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    return threads


def check_slow(outcomes, count):
    for i in range(count):
        kind, answer = outcomes.get(i, ("?", None))
        if kind == "cabecalho":
            check(answer == b"", "cliente lento %d (cabeçalho): teve resposta %r" % (i, answer[:80]))
        elif kind == "corpo":
            check(answer.startswith(b"HTTP/1.1 408"), "cliente lento %d (corpo): %r" % (i, answer[:80]))
        else:
            check(False, "cliente lento %d não terminou" % i)


def test_small_server(bin_dir, work, active, exits):
    """One worker, no queue, a small upload cap, short-lived results: 413, 503
    with its Retry-After, expiry, and a stop that answers the run under way."""
    hold = os.path.join(os.path.dirname(work), "segurar")
    env = os.environ.copy()
    env["QVD_TEST_SEGURAR"] = hold
    server = Server(bin_dir, work, "--trabalhos", "1", "--fila", "0", "--max-envio", "1M", "--guardar-por", "2s",
                    env=env)
    try:
        big = os.urandom(1536 * 1024)
        fields = [("tipo", b"0", None), ("ativos", big, "AT.DBF"), ("saidas", read(exits), "SA.DBF")]
        st, _, data = post(server, "/api/v1/criticas", fields)
        expect_error(st, data, 413, "envio grande demais (com Content-Length)")
        # With no length announced: stopped as the count passes the cap,
        # answered at once while the client is still sending.
        body, ctype = multipart(fields)
        s = socket.create_connection(("127.0.0.1", server.port), timeout=30)
        s.sendall(("POST /api/v1/criticas HTTP/1.1\r\nHost: x\r\nContent-Type: %s\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n" % ctype).encode())
        got = []

        def reader():
            try:
                while True:
                    piece = s.recv(65536)
                    if not piece:
                        return
                    got.append(piece)
            except OSError:
                return
        t = threading.Thread(target=reader)
        t.start()
        try:
            for at in range(0, len(body), 16384):
                if got:
                    break
                piece = body[at:at + 16384]
                s.sendall(b"%x\r\n" % len(piece) + piece + b"\r\n")
        except OSError:
            pass
        t.join(30)
        s.close()
        answer = b"".join(got)
        check(answer.startswith(b"HTTP/1.1 413") and b'"erro"' in answer, "envio grande demais (em pedaços): %r" % answer[:120])
        check(server.healthy(), "413: o serviço parou de responder")
        check(not [e for e in os.listdir(work)], "413: o envio ficou na pasta de trabalho")

        # The one worker held on a run: the next has no room.
        open(hold, "w").close()
        first = {}
        t = threading.Thread(target=lambda: first.update(r=post(server, "/api/v1/criticas", submission("0", active, exits))))
        t.start()
        for _ in range(1000):
            if server.metric("qvd_trabalhos_em_andamento") == 1:
                break
            time.sleep(0.01)
        st, hd, data = post(server, "/api/v1/criticas", submission("0", active, exits))
        expect_error(st, data, 503, "fila cheia")
        check(hd.get("retry-after", "").isdigit(), "fila cheia: sem Retry-After")
        os.unlink(hold)
        t.join(120)
        check(first.get("r", (0,))[0] == 201, "a crítica segurada: %r" % (first.get("r", (0,))[0],))
        check(server.healthy(), "503: o serviço parou de responder")

        # Results expire and leave nothing behind.
        ident = json.loads(first["r"][2])["identificador"] if first.get("r", (0,))[0] == 201 else None
        for _ in range(3000):
            if not os.listdir(work):
                break
            time.sleep(0.01)
        check(not os.listdir(work), "expirados: a pasta de trabalho guarda %r" % os.listdir(work))
        if ident:
            st, _, data = server.request("GET", "/api/v1/criticas/%s/resumo.json" % ident)
            expect_error(st, data, 404, "resultado expirado")

        # SIGTERM with a run under way: it is answered, then the server ends.
        open(hold, "w").close()
        late = {}
        t = threading.Thread(target=lambda: late.update(r=post(server, "/api/v1/criticas", submission("0", active, exits))))
        t.start()
        for _ in range(1000):
            if server.metric("qvd_trabalhos_em_andamento") == 1:
                break
            time.sleep(0.01)
        # An upload still coming in is told to come back, not waited for.
        before = server.metric("qvd_requisicoes_total")
        coming = socket.create_connection(("127.0.0.1", server.port), timeout=30)
        coming.sendall(b"POST /api/v1/criticas HTTP/1.1\r\nHost: x\r\n"
                       b"Content-Type: multipart/form-data; boundary=abc\r\nContent-Length: 100000\r\n\r\n--abc\r\n")
        # Its headers are in once the count has it beside the polls' own.
        for polls in range(1, 1000):
            if server.metric("qvd_requisicoes_total") >= before + polls + 1:
                break
            time.sleep(0.01)
        server.proc.send_signal(signal.SIGTERM)
        told = b""
        try:
            while True:
                got = coming.recv(4096)
                if not got:
                    break
                told += got
        except OSError:
            pass
        coming.close()
        check(told.startswith(b"HTTP/1.1 503") and b"Retry-After" in told, "SIGTERM: o envio em curso: %r" % told[:100])
        time.sleep(0.3)
        os.unlink(hold)
        t.join(120)
        check(late.get("r", (0,))[0] == 201, "SIGTERM: a crítica em andamento não foi respondida: %r" % (late.get("r"),))
        code = server.stop()
        check(code == 0, "SIGTERM: situação de saída %s" % code)
        check(not os.listdir(work), "SIGTERM: a pasta de trabalho guarda %r" % os.listdir(work))
    finally:
        if os.path.exists(hold):
            os.unlink(hold)
        server.stop()


def test_disk_cap(bin_dir, work, active, exits):
    server = Server(bin_dir, work, "--max-disco", "40K")
    try:
        st, _, data = post(server, "/api/v1/criticas", submission("0", active, exits))
        expect_error(st, data, 503, "disco cheio")
        check(server.healthy(), "disco cheio: o serviço parou de responder")
        check(not os.listdir(work), "disco cheio: o envio ficou na pasta de trabalho")
    finally:
        server.stop()


def test_work_folder_refused(bin_dir, tmp):
    path = os.path.join(tmp, "um-arquivo")
    open(path, "w").close()
    r = subprocess.run([os.path.join(bin_dir, "qvd-servidor"), "--endereco", "127.0.0.1:0", "--catalogo", bin_dir,
                        "--pasta-trabalho", path], capture_output=True, timeout=30)
    err = r.stderr.decode()
    check(r.returncode == 3 and "não é uma pasta" in err and path in err, "pasta de trabalho que é arquivo: %r" % err)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("--carga", type=int, default=200)
    ap.add_argument("--clientes", type=int, default=50)
    ap.add_argument("--lentos", type=int, default=50)
    ap.add_argument("--registros", default="1000,20000,200000")
    ap.add_argument("--memoria-max-mib", type=int, default=256)
    args = ap.parse_args()
    bin_dir = os.path.abspath(args.bin)
    tmp = tempfile.mkdtemp(prefix="qvd-servidor-teste-")
    try:
        ex = os.path.join(bin_dir, "examples")
        shipped = [("sobrevivencia", "AT_SOB", "SA_SOB"), ("morte", "AT_MOR", "SA_MOR"),
                   ("invalidez", "AT_INV", "SA_INV"), ("renda", "BE_REN", "SB_REN")]
        pairs = [(k, os.path.join(ex, a + ".DBF"), os.path.join(ex, s + ".DBF")) for k, a, s in shipped]
        # Clean ones of every kind, made here.
        for k, a, s in shipped:
            out = os.path.join(tmp, "limpa-" + k)
            subprocess.run([os.path.join(bin_dir, "qvd-gera"), "--tipo", k, "--registros", "300", "--taxa-falhas", "0",
                            "--saida", out, "--quieto"], check=True)
            pairs.append((k, os.path.join(out, a + ".DBF"), os.path.join(out, s + ".DBF")))
        load_pairs = []
        for n in args.registros.split(","):
            out = os.path.join(tmp, "carga-" + n)
            subprocess.run([os.path.join(bin_dir, "qvd-gera"), "--tipo", "sobrevivencia", "--registros", n,
                            "--saida", out, "--quieto"], check=True)
            load_pairs.append(("sobrevivencia", os.path.join(out, "AT_SOB.DBF"), os.path.join(out, "SA_SOB.DBF")))

        test_work_folder_refused(bin_dir, tmp)
        work = os.path.join(tmp, "trabalho")
        server = Server(bin_dir, work, "--trabalhos", "2", "--fila", str(args.clientes))
        try:
            # A port already taken: said with the address and the reason, status 3.
            r = subprocess.run([os.path.join(bin_dir, "qvd-servidor"), "--endereco", "127.0.0.1:%d" % server.port,
                                "--catalogo", bin_dir, "--pasta-trabalho", os.path.join(tmp, "outro")],
                               capture_output=True, timeout=30)
            err = r.stderr.decode()
            check(r.returncode == 3 and "já está em uso" in err and ":%d" % server.port in err, "porta ocupada: %r" % err)
            test_every_kind(server, bin_dir, pairs)
            test_form(server, pairs[0][1], pairs[0][2])
            test_names(server, bin_dir, pairs[0][1], pairs[0][2])
            test_bad_requests(server, pairs[0][1], pairs[0][2], pairs[1][1])
            test_other_routes(server)
            outcomes = {}
            slow = slow_clients(server, args.lentos, outcomes)
            uploaded = test_load(server, bin_dir, load_pairs, args.carga, args.clientes)
            for t in slow:
                t.join(120)
            check_slow(outcomes, args.lentos)
            peak = server.peak_memory_kib()
            print("memória: pico do servidor (VmHWM) %.1f MiB, com %.0f MB enviados" % (peak / 1024, uploaded / 1e6),
                  flush=True)
            check(peak < args.memoria_max_mib * 1024, "memória: pico de %d KiB passa de %d MiB" % (peak, args.memoria_max_mib))
            check(server.healthy(), "depois da carga: o serviço parou de responder")
        except BaseException:
            print("\n".join(server.lines[-30:]))
            print("qvd-servidor: %s" % server.proc.poll())
            raise
        finally:
            code = server.stop()
            check(code == 0, "SIGTERM: situação de saída %s" % code)
            check(not os.path.exists(work) or not os.listdir(work), "ao parar: a pasta de trabalho não ficou vazia")
            bad = [l for l in server.lines if "/tmp" in l and "pasta de trabalho" not in l]
            check(not bad, "o registro mostra caminhos: %r" % bad[:3])
            # An identifier whole is the key to a result: the log never holds one.
            whole = [l for l in server.lines if any(len(w) >= 32 and all(c in "0123456789abcdef" for c in w)
                                                    for w in l.replace("/", " ").split())]
            check(not whole, "o registro mostra identificadores inteiros: %r" % whole[:3])
            requests = [l for l in server.lines if " GET /resultados/" in l]
            check(requests and all(len(l.split()[-1]) == 8 for l in requests), "o registro: %r" % requests[:2])

        small = os.path.join(tmp, "pequeno", "trabalho")
        os.makedirs(os.path.dirname(small))
        test_small_server(bin_dir, small, pairs[0][1], pairs[0][2])
        test_disk_cap(bin_dir, os.path.join(tmp, "disco"), pairs[0][1], pairs[0][2])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if FAILURES:
        print("servidor_api: %d falha(s)" % len(FAILURES))
        return 1
    print("servidor_api: tudo certo")
    return 0


if __name__ == "__main__":
    sys.exit(main())
