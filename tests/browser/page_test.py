#!/usr/bin/python3
"""The page of `ctps-report serve` in headless Chromium, driven by Selenium.

    page_test.py URL OUTDIR [--screenshots DIR]

URL is the address the server printed (with its token), OUTDIR a scratch
folder (downloads, the browser's profile, a screenshot of any failure).
The screenshots of the form and of the preview go to --screenshots, else
to OUTDIR. The server should run with CTPS_SERVE_SLOW_MS set (150 is
enough), so that a run of every contract lasts long enough to cancel.
Run by Debian's /usr/bin/python3, whose Selenium module is Debian's.
"""
import argparse, glob, http.client, json, os, shutil, subprocess, sys, tempfile, time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.support.ui import WebDriverWait

TIMEOUT = 60


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


# ---- plain HTTP: the token, Host and Origin checks ----

class Plain:
    def __init__(self, url):
        parts = urllib.parse.urlsplit(url)
        self.host, self.port = parts.hostname, parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]
        self.origin = "http://%s:%d" % (self.host, self.port)

    def request(self, method, path, headers=None, body=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=TIMEOUT)
        all_headers = {"Host": "%s:%d" % (self.host, self.port)}
        all_headers.update(headers or {})
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        for key, value in all_headers.items():
            connection.putheader(key, value)
        data = body.encode() if body is not None else None
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        return response.status, response.headers, payload

    def json(self, path):
        status, _, payload = self.request("GET", path, {"X-CTPS-Token": self.token})
        check(status == 200, "GET %s answered %d" % (path, status))
        return json.loads(payload)


def test_access(plain):
    status, _, payload = plain.request("GET", "/")
    check(status == 403, "the page without the token answered %d, not 403" % status)
    status, _, payload = plain.request("GET", "/api/definition")
    check(status == 403, "the API without the token answered %d, not 403" % status)
    check("error" in json.loads(payload), "a refusal is not JSON {\"error\": ...}: %r" % payload[:200])
    status, _, _ = plain.request("GET", "/api/definition", {"X-CTPS-Token": "0" * len(plain.token)})
    check(status == 403, "a wrong token answered %d, not 403" % status)

    status, headers, _ = plain.request("GET", "/?token=" + plain.token)
    check(status == 303 and headers.get("Location") == "/",
          "the address with the token answered %d to %r, not a 303 to /" % (status, headers.get("Location")))
    cookie = headers.get("Set-Cookie", "")
    check(cookie.startswith("ctps_token=") and "HttpOnly" in cookie and "SameSite=Strict" in cookie,
          "the token's cookie is %r" % cookie)

    for host in ("evil.example:%d" % plain.port, "127.0.0.1.nip.io:%d" % plain.port, "127.0.0.1"):
        status, _, _ = plain.request("GET", "/api/definition", {"Host": host, "X-CTPS-Token": plain.token})
        check(status == 403, "Host %s answered %d, not 403" % (host, status))

    body = json.dumps({"params": {}, "format": "bands"})
    for origin in (None, "http://evil.example", "http://localhost:%d" % (plain.port + 1), "null"):
        headers = {"X-CTPS-Token": plain.token, "Content-Type": "application/json"}
        if origin:
            headers["Origin"] = origin
        status, _, _ = plain.request("POST", "/api/runs", headers, body)
        check(status == 403, "a run posted from Origin %s answered %d, not 403" % (origin, status))
    check(plain.json("/api/runs") == [], "a refused request started a run")


# ---- the browser ----

def browser(outdir):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
                     "--window-size=1280,800", "--lang=pt-BR",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=outdir)):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    downloads = os.path.join(outdir, "downloads")
    os.makedirs(downloads, exist_ok=True)
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads, "download.prompt_for_download": False,
        "intl.accept_languages": "pt-BR"})
    # The page as a Brazilian clerk's browser shows it: date fields as
    # dd/mm/aaaa (Debian's chromium-l10n has the locale).
    service = Service(executable_path="/usr/bin/chromedriver", env=dict(os.environ, LANGUAGE="pt_BR"))
    driver = webdriver.Chrome(service=service, options=options)
    viewport(driver, 1280, 800)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver, downloads


def viewport(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def wait(driver, condition, what, timeout=TIMEOUT):
    try:
        return WebDriverWait(driver, timeout, poll_frequency=0.05,
                             ignored_exceptions=[StaleElementReferenceException]).until(lambda d: condition(d))
    except Exception as error:
        raise Failure("waited %d s for %s (%s)" % (timeout, what, type(error).__name__))


def by_id(driver, ident):
    return driver.find_element(By.ID, ident)


def search(driver, box_id, table_id, text):
    box = by_id(driver, box_id)
    box.clear()
    box.send_keys(text)
    wait(driver, lambda d: all(text.lower() in row.text.lower()
                               for row in d.find_elements(By.CSS_SELECTOR, "#%s tbody tr" % table_id))
         and d.find_elements(By.CSS_SELECTOR, "#%s tbody input" % table_id),
         "the rows of %r in #%s" % (text, table_id))


def tick_row(driver, table_id, name, ticked=True):
    for row in driver.find_elements(By.CSS_SELECTOR, "#%s tbody tr" % table_id):
        if name in row.text:
            box = row.find_element(By.CSS_SELECTOR, "input[type=checkbox]")
            # By the keyboard: the check box is focused and ticked with the space bar.
            box.send_keys(" ")
            check(box.is_selected() == ticked, "the check box of %s is not %s" % (name, "ticked" if ticked else "clear"))
            return
    raise Failure("no row of %s in #%s" % (name, table_id))


def set_date(driver, name, iso):
    driver.execute_script(
        "const input = document.getElementById('param-' + arguments[0]);"
        "input.value = arguments[1];"
        "input.dispatchEvent(new Event('input', {bubbles: true}));"
        "input.dispatchEvent(new Event('change', {bubbles: true}));", name, iso)
    value = by_id(driver, "param-" + name).get_attribute("value")
    check(value == iso, "the date field %s holds %r, not %r" % (name, value, iso))


def outcome(driver, wanted, what):
    wait(driver, lambda d: by_id(d, "progress-box").get_attribute("data-outcome") not in (None, ""),
         "the end of " + what)
    got = by_id(driver, "progress-box").get_attribute("data-outcome")
    check(got == wanted, "%s ended %s, not %s: %s" % (what, got, wanted, by_id(driver, "progress-text").text))


def preview_text(driver):
    driver.switch_to.frame(by_id(driver, "preview"))
    try:
        shown = driver.execute_script(
            "const page = document.querySelector('section.page.current');"
            "return page ? page.innerText : '';")
        whole = driver.execute_script("return document.body.textContent;")
    finally:
        driver.switch_to.default_content()
    return shown, whole


def test_page(driver, downloads, url, plain, shots):
    definition = plain.json("/api/definition")
    params = {p["name"]: p for p in definition["params"]}
    companies = plain.json("/api/companies?q=&page=1")
    check(companies["total"] >= 1 and companies["items"], "no company in the demo: %r" % companies)
    company = companies["items"][0]
    contracts = plain.json("/api/contracts?company=%d&q=&page=1" % company["code"])
    check(len(contracts["items"]) >= 2, "fewer than two contracts in company %d" % company["code"])
    first, second = contracts["items"][0], contracts["items"][1]

    driver.get(url)
    wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"), "the form")
    check(urllib.parse.urlsplit(driver.current_url).query == "", "the token stayed in the address: " + driver.current_url)
    # Every field has a label.
    unlabelled = driver.execute_script(
        "return [...document.querySelectorAll('input')].filter(i => !i.labels.length &&"
        " !i.getAttribute('aria-label')).map(i => i.id || i.outerHTML);")
    check(unlabelled == [], "fields without a label: %r" % unlabelled)
    for name in ("pDataInicial", "pDataFinal", "pDataEmissao"):
        check(by_id(driver, "param-" + name).get_attribute("type") == "date", name + " is no date field")
    copies = by_id(driver, "param-pNumeroCopias")
    check(copies.get_attribute("max") == str(params["pNumeroCopias"]["max"]), "the copies have no maximum")
    check(by_id(driver, "param-pRelatorioProfessor").get_attribute("role") == "switch", "no teacher switch")
    sections = params["pTipoCons"]["choices"]
    shown_sections = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "#param-pTipoCons label")]
    check(shown_sections == [c["label"] for c in sections], "the sections shown are %r" % shown_sections)
    guides = driver.find_elements(By.CSS_SELECTOR, "#param-pTipoGRCSCHeck label")
    check([e.text for e in guides] == [c["label"] for c in params["pTipoGRCSCHeck"]["choices"]],
          "the guide types shown are %r" % [e.text for e in guides])

    # A company and two of its contracts, found by name.
    search(driver, "company-q", "company-table", company["name"][:12])
    tick_row(driver, "company-table", company["name"])
    wait(driver, lambda d: by_id(d, "contracts-area").is_displayed(), "the contracts of the company")
    for contract in (first, second):
        search(driver, "contract-q", "contract-table", contract["name"].split()[0])
        tick_row(driver, "contract-table", contract["name"])
    chosen = by_id(driver, "contract-chosen").text
    check(first["name"] in chosen and second["name"] in chosen, "the contracts chosen read %r" % chosen)
    for choice in sections[:2]:
        box = by_id(driver, "param-pTipoCons-" + choice["value"])
        box.send_keys(" ")
        check(box.is_selected(), "section %s is not ticked" % choice["label"])
    set_date(driver, "pDataInicial", "2024-01-01")
    set_date(driver, "pDataFinal", "2024-12-31")
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(shots, "serve_form.png"))

    by_id(driver, "run").click()
    outcome(driver, "completed", "the run")
    progress = by_id(driver, "progress")
    check(progress.get_attribute("value") == progress.get_attribute("max"),
          "the bar ended at %s of %s" % (progress.get_attribute("value"), progress.get_attribute("max")))
    wait(driver, lambda d: by_id(d, "page-count").text not in ("", "de 0"), "the preview's pages")
    shown, whole = preview_text(driver)
    check("Atualização da CTPS" in shown, "the first page of the preview does not say the title")
    check(first["name"] in shown, "the first page of the preview does not name %s" % first["name"])
    check(second["name"] in whole, "the preview does not name %s" % second["name"])
    pages = int(by_id(driver, "page-count").text.split()[-1])
    ended = by_id(driver, "progress-text").text
    check(ended.endswith("%d páginas" % pages) or ended.endswith("%d página" % pages),
          "the run's end reads %r, the preview has %d pages" % (ended, pages))
    if pages > 1:
        by_id(driver, "next-page").click()
        check(by_id(driver, "page-number").get_attribute("value") == "2", "Próxima did not show page 2")
        check(preview_text(driver)[0] != shown, "page 2 shows what page 1 did")
        by_id(driver, "prev-page").click()
        check(by_id(driver, "page-number").get_attribute("value") == "1", "Anterior did not show page 1")
    # The run's end above the preview's first page.
    driver.execute_script("document.getElementById('progress-box').scrollIntoView({block: 'start'})")
    driver.save_screenshot(os.path.join(shots, "serve_preview.png"))
    # Imprimir prints the preview's document (its print dialog itself is
    # the browser's, and headless shows none).
    driver.execute_script("const w = document.getElementById('preview').contentWindow;"
                          "w.print = () => { w.document.body.dataset.printed = 'yes'; };")
    by_id(driver, "print").click()
    driver.switch_to.frame(by_id(driver, "preview"))
    printed = driver.execute_script("return document.body.dataset.printed")
    driver.switch_to.default_content()
    check(printed == "yes", "Imprimir did not print the preview")

    # Salvar PDF: a second run, to PDF, downloaded.
    by_id(driver, "save-pdf").click()
    outcome(driver, "completed", "the PDF run")
    pdfs = wait(driver, lambda d: [f for f in glob.glob(os.path.join(downloads, "*.pdf"))
                                   if not os.path.exists(f + ".crdownload")] or False, "the downloaded PDF")
    info = subprocess.run(["pdfinfo", pdfs[0]], capture_output=True, text=True)
    check(info.returncode == 0, "pdfinfo refused %s: %s" % (pdfs[0], info.stderr))
    pdf_pages = int(next(l.split()[-1] for l in info.stdout.splitlines() if l.startswith("Pages:")))
    check(pdf_pages == pages, "the PDF has %d pages, the preview %d" % (pdf_pages, pages))
    check("atualizacao_ctps" in os.path.basename(pdfs[0]), "the PDF is named %s" % os.path.basename(pdfs[0]))

    runs = plain.json("/api/runs")
    check(len(runs) == 2 and {r["format"] for r in runs} == {"html", "pdf"}, "the last runs are %r" % runs)
    # What the page sent: the definition's names, adjacent codes as a range.
    a, b = sorted((first["code"], second["code"]))
    wanted = {"pCodigoEmpresa": str(company["code"]),
              "pCodigoFuncContr": "%d-%d" % (a, b) if b == a + 1 else "%d;%d" % (a, b),
              "pTipoCons": ";".join(c["value"] for c in sections[:2]),
              "pDataInicial": "01/01/2024", "pDataFinal": "31/12/2024"}
    for run in runs:
        sent = {k: run["params"].get(k) for k in wanted}
        check(sent == wanted, "the %s run was given %r, not %r" % (run["format"], sent, wanted))
    wait(driver, lambda d: len(d.find_elements(By.CSS_SELECTOR, "#runs-table tbody tr[data-run]")) == 2,
         "the two runs in the list")

    # A bad date: its message beside the field, and no run.
    set_date(driver, "pDataInicial", "20240-01-01")
    by_id(driver, "run").click()
    slot = by_id(driver, "problem-pDataInicial")
    wait(driver, lambda d: slot.is_displayed() and slot.text, "the message beside the date")
    check("20240" in slot.text, "the message beside the date is %r" % slot.text)
    check(by_id(driver, "param-pDataInicial").get_attribute("aria-invalid") == "true", "the date is not marked")
    check(len(plain.json("/api/runs")) == 2, "a bad date started a run")
    set_date(driver, "pDataInicial", "2024-01-01")

    # Cancelar on a run of every contract, kept slow.
    tick_row(driver, "company-table", company["name"], ticked=False)   # every company
    check(not by_id(driver, "contracts-area").is_displayed(), "contracts offered for no company")
    by_id(driver, "run").click()
    check(not by_id(driver, "problem-pDataInicial").is_displayed(), "the date's message stayed")
    wait(driver, lambda d: int(by_id(d, "progress").get_attribute("value") or 0) >= 1, "the first card")
    total = int(by_id(driver, "progress").get_attribute("max"))
    by_id(driver, "cancel").click()
    outcome(driver, "cancelled", "the cancelled run")
    earlier = {r["id"] for r in runs}
    last = [r for r in plain.json("/api/runs") if r["id"] not in earlier]
    check(len(last) == 1, "the cancelled run is not listed once: %r" % last)
    last = last[0]
    check(last["outcome"] == "cancelled", "the last run is %r" % last)
    check(last["cards"] < total, "the cancelled run printed %d cards of %d" % (last["cards"], total))

    # A narrow window: one column, nothing wider than the window.
    viewport(driver, 420, 800)
    time.sleep(0.3)
    wide = driver.execute_script("return document.documentElement.scrollWidth - document.documentElement.clientWidth")
    check(wide <= 0, "on a narrow window the page is %d px too wide" % wide)
    driver.save_screenshot(os.path.join(driver.outdir, "narrow.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("outdir")
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    shots = args.screenshots or args.outdir
    plain = Plain(args.url)
    step = "the token, Host and Origin checks"
    driver = None
    try:
        test_access(plain)
        print("ok: " + step, flush=True)
        step = "the page"
        driver, downloads = browser(args.outdir)
        driver.outdir = args.outdir
        test_page(driver, downloads, args.url, plain, shots)
        print("ok: " + step, flush=True)
    except Failure as failure:
        print("FAILED: %s: %s" % (step, failure), file=sys.stderr)
        if driver:
            driver.save_screenshot(os.path.join(args.outdir, "failure.png"))
            print("the page at the failure: " + os.path.join(args.outdir, "failure.png"), file=sys.stderr)
        return 1
    finally:
        if driver:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
