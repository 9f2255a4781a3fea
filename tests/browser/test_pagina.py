#!/usr/bin/python3
"""The service's pages in a real browser: headless Chromium driven by Selenium.

Starts qvd-servidor on a free loopback port and, through its form page,
sends the shipped example pair of every kind, with JavaScript (the upload's
progress, then the result page) and without it (the plain form's post). For
each, the result page's verdict, report and downloads are checked against
qvd-critica run on the same files: the report is the command line's but for
the clock's lines and the files' folders. A file that is not DBF and an
empty upload show their errors. Screenshots of the pages at a desktop's size
(1280x900) and a phone's (390x844) go to the screenshots folder.

    test_pagina.py --bin BUILD/bin --saida BUILD/screenshots
"""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
SERVER = None  # (process, url, work folder)

KINDS = [  # code, active file, exits file
    (0, "AT_SOB.DBF", "SA_SOB.DBF"),
    (1, "AT_MOR.DBF", "SA_MOR.DBF"),
    (2, "AT_INV.DBF", "SA_INV.DBF"),
    (3, "BE_REN.DBF", "SB_REN.DBF"),
]
VERDICTS = {0: "limpa", 1: "com ocorrências", 3: "erro"}
DESKTOP = (1280, 900)
PHONE = (390, 844)
# Generous: a wait ends as soon as its condition holds.
WAIT = 60


def start_server(bin_dir, work, *options):
    log = open(os.path.join(work, "servidor.log"), "w+b")
    process = subprocess.Popen(
        [os.path.join(bin_dir, "qvd-servidor"), "--endereco", "127.0.0.1:0", "--catalogo", bin_dir,
         "--pasta-trabalho", os.path.join(work, "trabalho")] + list(options),
        stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        log.seek(0)
        found = re.search(rb"^qvd-servidor: ouvindo em (http://\S+)", log.read(), re.M)
        if found:
            return process, found.group(1).decode()
        if process.poll() is not None:
            break
        time.sleep(0.05)
    process.kill()
    log.seek(0)
    raise RuntimeError("qvd-servidor did not say where it listens:\n" + log.read().decode(errors="replace"))


STATE_RECORDER = """
document.addEventListener('DOMContentLoaded', function () {
  var estado = document.getElementById('estado');
  if (!estado) return;
  new MutationObserver(function () {
    var seen = JSON.parse(sessionStorage.getItem('estados') || '[]');
    seen.push(estado.textContent);
    sessionStorage.setItem('estados', JSON.stringify(seen));
  }).observe(estado, {childList: true, characterData: true, subtree: true});
});
"""


def wait(driver):
    # A page that goes while it is looked at leaves stale elements behind.
    return WebDriverWait(driver, WAIT, ignored_exceptions=[StaleElementReferenceException])


def browser(javascript=True, downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in ("--headless=new", "--disable-dev-shm-usage", "--disable-gpu",
                "--lang=pt-BR", "--hide-scrollbars", "--force-device-scale-factor=1"):
        options.add_argument(arg)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    prefs = {"intl.accept_languages": "pt-BR"}
    if not javascript:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    if downloads:
        prefs.update({"download.default_directory": downloads, "download.prompt_for_download": False})
    options.add_experimental_option("prefs", prefs)
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    viewport(driver, DESKTOP)
    if downloads:
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    if javascript:
        # Every state the form page shows in its status line, kept in the
        # tab's session storage, which the result page can still read.
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": STATE_RECORDER})
    return driver


def viewport(driver, size):
    """The page's viewport exactly that size; a phone's as a phone shows it
    (its viewport meta tag counts, scroll bars overlay)."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size == PHONE})


def fetch(path):
    with urllib.request.urlopen(SERVER[1] + path) as answer:
        return answer.status, answer.headers, answer.read()


def command_line(kind, active, exits, work):
    """qvd-critica on the same files: its stdout and the files it writes."""
    out = {name: os.path.join(work, name) for name in ("relatorio.txt", "ocorrencias.csv", "resumo.json",
                                                       "comprovante.json")}
    run = subprocess.run(
        [os.path.join(ARGS.bin, "qvd-critica"), "--tipo", str(kind), "--ativos", active, "--saidas", exits,
         "--relatorio", out["relatorio.txt"], "--detalhes", out["ocorrencias.csv"], "--json", out["resumo.json"],
         "--comprovante", out["comprovante.json"]],
        capture_output=True, cwd=ARGS.bin)
    files = {}
    for name, path in out.items():
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return run.returncode, run.stdout.decode("utf-8"), files


def report_lines(text):
    """A report but for what differs between two runs of the same files: the
    clock's lines, and the folders in the files' lines."""
    kept = []
    for line in text.splitlines():
        if line.startswith(("Início do processamento: ", "Fim do processamento: ")):
            continue
        if line.startswith("Arquivo: "):
            line = "Arquivo: " + re.split(r"[\\/]", line[len("Arquivo: "):])[-1]
        kept.append(line)
    return kept


def summary_facts(doc):
    """A JSON summary or receipt but for the clock and the files' folders."""
    if isinstance(doc, dict):
        facts = {}
        for key, value in doc.items():
            if key in ("dataHora", "dataHoraTexto", "inicio", "fim") and not isinstance(value, dict):
                continue
            if key == "caminho" and isinstance(value, str):
                value = re.split(r"[\\/]", value)[-1]
            facts[key] = summary_facts(value)
        return facts
    if isinstance(doc, list):
        return [summary_facts(v) for v in doc]
    return doc


def shot(driver, name, size, full_page=False):
    viewport(driver, size)
    os.makedirs(ARGS.saida, exist_ok=True)
    path = os.path.join(ARGS.saida, name)
    if full_page:
        # The whole page, however long: the viewport stretched to it.
        width = driver.execute_script("return document.documentElement.clientWidth")
        height = driver.execute_script("return document.documentElement.scrollHeight")
        data = driver.execute_cdp_cmd("Page.captureScreenshot", {
            "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})
        with open(path, "wb") as f:
            f.write(base64.b64decode(data["data"]))
    else:
        driver.save_screenshot(path)
    viewport(driver, DESKTOP)


def send_form(driver, kind, active, exits, url=None):
    driver.get((url or SERVER[1]) + "/")
    driver.execute_script("sessionStorage.removeItem('estados')")
    driver.find_element(By.ID, "tipo-%d" % kind).click()
    driver.find_element(By.ID, "ativos").send_keys(active)
    driver.find_element(By.ID, "saidas").send_keys(exits)
    driver.find_element(By.ID, "criticar").click()


def wait_for_result(driver):
    wait(driver).until(EC.url_matches(r"/resultados/[0-9a-f]{32}$"))
    wait(driver).until(EC.presence_of_element_located((By.ID, "veredito")))


def text_of(driver, element_id):
    return driver.execute_script("return document.getElementById(arguments[0]).textContent", element_id)


def page_overflows(driver):
    """Whether the page is wider than the window: the report scrolls in its
    own box, never the page."""
    return driver.execute_script(
        "return document.documentElement.scrollWidth > document.documentElement.clientWidth")


class Pagina(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qvd-navegador-")
        cls.downloads = os.path.join(cls.work, "baixados")
        os.makedirs(cls.downloads)
        cls.driver = browser(javascript=True, downloads=cls.downloads)
        cls.plain = browser(javascript=False)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.plain.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    def check_result(self, driver, kind, active, exits, name):
        cli_work = os.path.join(self.work, "cli-%s-%d" % (name, kind))
        os.makedirs(cli_work)
        status, stdout, files = command_line(kind, active, exits, cli_work)
        self.assertIn(status, VERDICTS)

        verdict = driver.find_element(By.ID, "veredito").text
        self.assertEqual(verdict, "Resultado: %s (situação de saída %d)" % (VERDICTS[status], status))
        self.assertEqual(report_lines(text_of(driver, "relatorio")), report_lines(stdout))
        self.assertEqual(driver.find_element(By.ID, "nome-ativos").text, os.path.basename(active))
        self.assertEqual(driver.find_element(By.ID, "nome-saidas").text, os.path.basename(exits))

        links = [a.get_attribute("href") for a in driver.find_elements(By.CSS_SELECTOR, "#baixar a")]
        result_id = driver.current_url.rsplit("/", 1)[1]
        expected = ["%s/api/v1/criticas/%s/%s" % (SERVER[1], result_id, f)
                    for f in ("relatorio.txt", "ocorrencias.csv", "resumo.json", "comprovante.json")]
        self.assertEqual(links, expected)
        for link in links:
            file = link.rsplit("/", 1)[1]
            code, headers, body = fetch(link[len(SERVER[1]):])
            self.assertEqual(code, 200, file)
            if file == "relatorio.txt":
                # Windows-1252, CR LF, as the window exports it.
                self.assertTrue(body.endswith(b"\r\n"))
                self.assertEqual(report_lines(body.decode("cp1252")), report_lines(files[file].decode("cp1252")))
            elif file == "ocorrencias.csv":
                self.assertEqual(body, files[file])
            else:
                self.assertEqual(summary_facts(json.loads(body)), summary_facts(json.loads(files[file])), file)
        return status

    def test_every_kind_with_javascript(self):
        """The upload's progress shows, then the result page, for every kind."""
        for kind, active_name, exits_name in KINDS:
            with self.subTest(kind=kind):
                active = os.path.join(ARGS.bin, "examples", active_name)
                exits = os.path.join(ARGS.bin, "examples", exits_name)
                # A slow link, so the progress can be seen: the body still
                # comes faster than the service's slow-client bound.
                self.driver.execute_cdp_cmd("Network.enable", {})
                self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": 256 * 1024})
                send_form(self.driver, kind, active, exits)
                wait_for_result(self.driver)
                # The upload's progress, then the run's state, in that order.
                states = json.loads(self.driver.execute_script("return sessionStorage.getItem('estados')") or "[]")
                sending = [i for i, t in enumerate(states) if re.fullmatch(r"Enviando os arquivos: \d+%", t)]
                self.assertTrue(sending, states)
                self.assertIn("Arquivos enviados; validando...", states[sending[-1]:], states)
                self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                    "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
                self.check_result(self.driver, kind, active, exits, "js")
                self.assertFalse(page_overflows(self.driver))
                if kind == 0:
                    shot(self.driver, "servidor-resultado.png", DESKTOP)
                    shot(self.driver, "servidor-resultado-390x844.png", PHONE)
                    viewport(self.driver, PHONE)
                    self.assertFalse(page_overflows(self.driver), "the page is wider than a phone")
                    viewport(self.driver, DESKTOP)
                    shot(self.driver, "servidor-resultado-inteiro.png", DESKTOP, full_page=True)
                    shot(self.driver, "servidor-resultado-inteiro-390x844.png", PHONE, full_page=True)

    def test_download_by_the_browser(self):
        """A click on the report's link saves the file the service holds."""
        kind, active_name, exits_name = KINDS[0]
        send_form(self.driver, kind, os.path.join(ARGS.bin, "examples", active_name),
                  os.path.join(ARGS.bin, "examples", exits_name))
        wait_for_result(self.driver)
        link = self.driver.find_element(By.CSS_SELECTOR, "#baixar a[href$='relatorio.txt']")
        served = fetch(link.get_attribute("href")[len(SERVER[1]):])[2]
        link.click()
        saved = os.path.join(self.downloads, "relatorio.txt")
        wait(self.driver).until(lambda d: os.path.exists(saved) and os.path.getsize(saved) == len(served))
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), served)

    def test_without_javascript_the_form_posts_itself(self):
        """The plain form: its post answers with the result page when ready."""
        kind, active_name, exits_name = KINDS[3]
        active = os.path.join(ARGS.bin, "examples", active_name)
        exits = os.path.join(ARGS.bin, "examples", exits_name)
        send_form(self.plain, kind, active, exits)
        wait_for_result(self.plain)
        self.check_result(self.plain, kind, active, exits, "sem-js")
        shot(self.plain, "servidor-resultado-sem-js-390x844.png", PHONE)

    def test_errors_reach_the_page(self):
        """A file that is not DBF is the run's error on the result page; an
        empty upload is refused, in the page with JavaScript, on the form
        page again without it."""
        not_dbf = os.path.join(self.work, "nao-e-dbf.DBF")
        with open(not_dbf, "wb") as f:
            f.write(b"isto n\xe3o \xe9 um arquivo DBF\r\n" * 20)
        empty = os.path.join(self.work, "vazio.DBF")
        open(empty, "wb").close()
        exits = os.path.join(ARGS.bin, "examples", "SA_SOB.DBF")

        for driver in (self.driver, self.plain):
            with self.subTest(javascript=driver is self.driver):
                send_form(driver, 0, not_dbf, exits)
                wait_for_result(driver)
                self.assertEqual(driver.find_element(By.ID, "veredito").text, "Resultado: erro (situação de saída 3)")
                status, stdout, _ = command_line(0, not_dbf, exits, tempfile.mkdtemp(dir=self.work))
                self.assertEqual(status, 3)
                error = driver.find_element(By.ID, "erro-da-critica").text
                self.assertTrue(error.startswith("Erro: "), error)
                self.assertIn("nao-e-dbf.DBF", error)
                self.assertEqual(report_lines(text_of(driver, "relatorio")), report_lines(stdout))
                if driver is self.driver:
                    shot(driver, "servidor-resultado-erro.png", DESKTOP)

                send_form(driver, 0, empty, exits)
                wait(driver).until(
                    lambda d: d.find_element(By.ID, "erro").is_displayed() and d.find_element(By.ID, "erro").text)
                text = driver.find_element(By.ID, "erro").text
                self.assertIn("vazio", text)
                self.assertNotIn("/resultados/", driver.current_url)
                if driver is self.driver:
                    self.assertTrue(text.startswith("Não foi possível criticar os arquivos: "), text)
                    self.assertTrue(driver.find_element(By.ID, "criticar").is_enabled())
                    shot(driver, "servidor-erro-390x844.png", PHONE)

    def test_an_upload_past_the_limit(self):
        """The service's refusal of an upload past --max-envio reaches the
        page, with JavaScript and without it."""
        work = tempfile.mkdtemp(dir=self.work)
        process, url = start_server(ARGS.bin, work, "--max-envio", "1M")
        try:
            big = os.path.join(work, "grande.DBF")
            with open(big, "wb") as f:
                f.write(b"\0" * (2 << 20))
            for driver in (self.driver, self.plain):
                with self.subTest(javascript=driver is self.driver):
                    send_form(driver, 0, big, os.path.join(ARGS.bin, "examples", "SA_SOB.DBF"), url)
                    wait(driver).until(
                        lambda d: d.find_element(By.ID, "erro").is_displayed() and d.find_element(By.ID, "erro").text)
                    self.assertIn("envio maior que o limite do serviço (1048576 bytes)",
                                  driver.find_element(By.ID, "erro").text)
        finally:
            process.terminate()
            process.wait(timeout=WAIT)

    def test_progress_on_a_phone(self):
        """The form while its upload goes, on a phone (a screenshot; the states'
        order is checked for every kind above)."""
        viewport(self.driver, PHONE)
        self.driver.execute_cdp_cmd("Network.enable", {})
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": 16 * 1024})
        try:
            send_form(self.driver, 0, os.path.join(ARGS.bin, "examples", "AT_SOB.DBF"),
                      os.path.join(ARGS.bin, "examples", "SA_SOB.DBF"))
            wait(self.driver).until(lambda d: "/resultados/" in d.current_url or re.fullmatch(
                r"Enviando os arquivos: [1-9]\d?%", text_of(d, "estado") or ""))
            if "/resultados/" not in self.driver.current_url:
                self.assertFalse(self.driver.find_element(By.ID, "criticar").is_enabled())
                shot(self.driver, "servidor-enviando-390x844.png", PHONE)
            wait_for_result(self.driver)
        finally:
            self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            viewport(self.driver, DESKTOP)

    def test_form_page(self):
        self.driver.get(SERVER[1] + "/")
        labels = [l.text for l in self.driver.find_elements(By.CSS_SELECTOR, "fieldset label")]
        self.assertEqual(labels, ["Sobrevivência", "Morte", "Invalidez", "Renda"])
        self.assertFalse(page_overflows(self.driver))
        shot(self.driver, "servidor-formulario.png", DESKTOP)
        shot(self.driver, "servidor-formulario-390x844.png", PHONE)
        viewport(self.driver, PHONE)
        self.assertFalse(page_overflows(self.driver), "the form is wider than a phone")
        viewport(self.driver, DESKTOP)


def main():
    global ARGS, SERVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build's bin folder (qvd-servidor, qvd-critica, examples)")
    parser.add_argument("--saida", required=True, help="folder for the screenshots")
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = os.path.abspath(ARGS.bin)
    ARGS.saida = os.path.abspath(ARGS.saida)
    work = tempfile.mkdtemp(prefix="qvd-servidor-")
    process, url = start_server(ARGS.bin, work)
    SERVER = (process, url, work)
    try:
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    finally:
        process.terminate()
        try:
            process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            process.kill()
        shutil.rmtree(work, ignore_errors=True)
    if process.returncode != 0:
        print("qvd-servidor ended with status %d on SIGTERM" % process.returncode, file=sys.stderr)
        sys.exit(1)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
