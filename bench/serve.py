#!/usr/bin/python3
# Drives `ctps-report serve` through its JSON API as the page does and
# prints what bench/README.md's "serve" section reports: the click on Run
# to the preview, Cancelar to the run's end, the cost of serving against
# `ctps-report run`, and memory and files over many runs. Called by
# bench/serve.sh, which builds the program and makes the databases; the
# standard library only (Debian's /usr/bin/python3).
import argparse
import http.client
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

PARAMS = {
    "pDataInicial": "01/01/2024",
    "pDataFinal": "31/12/2024",
    "pDataEmissao": "31/12/2024",
    "pTipoCons": ";1;2;3;4;5;6;7;8;9;11;",
    # The switch on: `run` takes the definition's default, which is there.
    "pRelatorioProfessor": "S",
}
# What begins every page of the PDF the program writes.
PAGE_MARK = b"<< /Type /Page /Parent"
# The longest the bench waits for one answer or one event.
PATIENCE = 600


class Server:
    """A `ctps-report serve` of its own, in a temporary folder of its own
    (TMPDIR), so that what it leaves behind can be counted."""

    def __init__(self, program, database):
        self.temp = tempfile.mkdtemp(prefix="ctps-serve-bench-")
        env = dict(os.environ, TMPDIR=self.temp)
        self.process = subprocess.Popen([program, "serve"] + database, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, text=True)
        url = urllib.parse.urlsplit(self.process.stdout.readline().strip())
        if not url.netloc:
            raise SystemExit("bench/serve.py: serve printed no address")
        self.address = url.netloc
        self.token = urllib.parse.parse_qs(url.query)["token"][0]
        self.host, port = self.address.rsplit(":", 1)
        self.port = int(port)

    def request(self, method, path, body=None):
        """(status, headers, body bytes) of one request as the page makes it."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=PATIENCE)
        headers = {"Host": self.address, "X-CTPS-Token": self.token}
        data = None
        if method == "POST":
            headers["Origin"] = "http://" + self.address
            headers["Content-Type"] = "application/json"
            data = json.dumps(body if body is not None else {})
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        payload = response.read()
        connection.close()
        return response.status, payload

    def start(self, fmt, params=PARAMS):
        status, payload = self.request("POST", "/api/runs", {"params": params, "format": fmt})
        if status != 201:
            raise SystemExit("bench/serve.py: POST /api/runs answered %d: %s" % (status, payload[:300]))
        return json.loads(payload)["id"]

    def events(self, run):
        """The run's events as they come: (name, data) pairs, to the end."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=PATIENCE)
        connection.request("GET", "/api/runs/%s/events" % run,
                           headers={"Host": self.address, "X-CTPS-Token": self.token})
        response = connection.getresponse()
        name = None
        try:
            while True:
                line = response.readline()
                if not line:
                    return
                line = line.decode().rstrip("\n")
                if line.startswith("event: "):
                    name = line[7:]
                elif line.startswith("data: "):
                    yield name, json.loads(line[6:])
                    if name == "end":
                        return
        finally:
            connection.close()

    def wait_end(self, run):
        for name, data in self.events(run):
            if name == "end":
                return data
        raise SystemExit("bench/serve.py: run %s sent no end" % run)

    def output(self, run):
        status, payload = self.request("GET", "/api/runs/%s/output" % run)
        if status != 200:
            raise SystemExit("bench/serve.py: output of %s answered %d" % (run, status))
        return payload

    def rss_kb(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        """User and system time of the serve process so far."""
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def private_files(self):
        """The files of the server's private folder of outputs."""
        files = []
        for entry in os.listdir(self.temp):
            path = os.path.join(self.temp, entry)
            if os.path.isdir(path):
                files += os.listdir(path)
        return files

    def stop(self):
        """SIGTERM, then what is left in its temporary folder."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=60)
        self.process.stdout.close()
        left = []
        for folder, dirs, files in os.walk(self.temp):
            left += [os.path.relpath(os.path.join(folder, name), self.temp) for name in dirs + files]
        shutil.rmtree(self.temp, ignore_errors=True)
        return left


def median_max(times):
    return "median %.3f s, min %.3f, max %.3f (%d runs)" % (statistics.median(times), min(times), max(times),
                                                           len(times))


def click_to_preview(program, db, runs):
    """POST /api/runs (html), the SSE stream to `end`, GET the output."""
    server = Server(program, db)
    times = []
    try:
        for _ in range(runs):
            start = time.monotonic()
            run = server.start("html")
            end = server.wait_end(run)
            page = server.output(run)
            times.append(time.monotonic() - start)
            if end["outcome"] != "completed" or b'<section class="page"' not in page:
                raise SystemExit("bench/serve.py: the preview run ended %s" % end)
    finally:
        server.stop()
    return times


def cancel_to_end(program, db, runs, after, fmt):
    """A run of the whole database to `fmt`, cancelled `after` seconds in:
    the time from POST cancel to its `end` event, and the cards it had
    done."""
    server = Server(program, db)
    figures = []
    try:
        for _ in range(runs):
            run = server.start(fmt)
            events = server.events(run)
            started = time.monotonic()
            done = 0
            for name, data in events:
                if name == "end":
                    raise SystemExit("bench/serve.py: the run ended before its cancel: %s" % data)
                done = data.get("done", 0)
                if time.monotonic() - started >= after and done > 0:
                    break
            asked = time.monotonic()
            status, _ = server.request("POST", "/api/runs/%s/cancel" % run)
            if status != 202:
                raise SystemExit("bench/serve.py: cancel answered %d" % status)
            end = None
            for name, data in events:
                if name == "end":
                    end = data
                else:
                    done = data.get("done", done)
            took = time.monotonic() - asked
            if end is None or end["outcome"] != "cancelled":
                raise SystemExit("bench/serve.py: the cancelled run ended %s" % end)
            figures.append((took, done))
    finally:
        server.stop()
    return figures


def run_command(program, db, out):
    """(elapsed, processor seconds) of `ctps-report run` with PARAMS."""
    args = [program, "run"] + db + ["--quiet", "--out", out]
    for name, value in PARAMS.items():
        args += ["--param", "%s=%s" % (name, value)]
    start = time.monotonic()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("bench/serve.py: run exited %d" % child.returncode)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def overhead(program, db, runs, folder):
    """The PDF through the API (POST to `end`, and with the output fetched)
    against `ctps-report run` with the same values, alternating."""
    server = Server(program, db)
    api, fetched, direct, apiCpu, directCpu = [], [], [], [], []
    out = os.path.join(folder, "serve-bench-run.pdf")
    try:
        for _ in range(runs):
            elapsed, cpu = run_command(program, db, out)
            direct.append(elapsed)
            directCpu.append(cpu)
            start = time.monotonic()
            cpuStart = server.cpu_seconds()
            run = server.start("pdf")
            end = server.wait_end(run)
            api.append(time.monotonic() - start)
            apiCpu.append(server.cpu_seconds() - cpuStart)
            document = server.output(run)
            fetched.append(time.monotonic() - start)
            if end["outcome"] != "completed":
                raise SystemExit("bench/serve.py: the PDF run ended %s" % end)
            with open(out, "rb") as printed:
                pages = printed.read().count(PAGE_MARK)
            if document.count(PAGE_MARK) != pages:
                raise SystemExit("bench/serve.py: the API's PDF has %d pages, run's %d"
                                 % (document.count(PAGE_MARK), pages))
    finally:
        server.stop()
        if os.path.exists(out):
            os.remove(out)
    return direct, api, fetched, directCpu, apiCpu


def many_runs(program, db, runs, kept):
    """`runs` runs one after another: the serve process's VmRSS after each,
    the most files its private folder held, and what SIGTERM left."""
    server = Server(program, db)
    rss = []
    most = 0
    left = None
    try:
        for _ in range(runs):
            run = server.start("html")
            server.wait_end(run)
            server.output(run)
            rss.append(server.rss_kb())
            most = max(most, len(server.private_files()))
    finally:
        left = server.stop()
    return rss, most, left


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--demo", required=True, help="--db or --pg of the 40-card demo")
    parser.add_argument("--large", required=True, help="--db or --pg of the 20,000-card demo")
    parser.add_argument("--medium", help="--db of the 10,000-card demo (the overhead); none skips it")
    parser.add_argument("--label", default="sqlite")
    parser.add_argument("--folder", default=tempfile.gettempdir())
    parser.add_argument("--preview-runs", type=int, default=10)
    parser.add_argument("--cancel-runs", type=int, default=5)
    parser.add_argument("--overhead-runs", type=int, default=9)
    parser.add_argument("--many", type=int, default=100)
    o = parser.parse_args()

    def database(text):
        kind, name = text.split(":", 1)
        return ["--" + kind, name]

    demo, large = database(o.demo), database(o.large)
    print("%s: click on Run to the preview, 40 cards (POST html, SSE to end, GET output): %s"
          % (o.label, median_max(click_to_preview(o.program, demo, o.preview_runs))), flush=True)
    # Run previews HTML; Salvar PDF runs the same values to PDF.
    for fmt in ("html", "pdf"):
        figures = cancel_to_end(o.program, large, o.cancel_runs, 1.0, fmt)
        print("%s: Cancelar to the run's end, 20,000 cards to %s (POST cancel to the end event): %s; cards done %s"
              % (o.label, fmt, median_max([t for t, _ in figures]), ", ".join(str(d) for _, d in figures)),
              flush=True)
    if o.medium:
        direct, api, fetched, directCpu, apiCpu = overhead(o.program, database(o.medium), o.overhead_runs, o.folder)

        def against(times, base):
            return "%s (%+.1f%%)" % (median_max(times), 100 * (statistics.median(times) / statistics.median(base) - 1))

        print("%s: 10,000 cards to PDF, elapsed: run %s; API to the end event %s; API with the output fetched %s"
              % (o.label, median_max(direct), against(api, direct), against(fetched, direct)), flush=True)
        print("%s: 10,000 cards to PDF, processor time: run %s; the serve process from POST to the end event %s"
              % (o.label, median_max(directCpu), against(apiCpu, directCpu)), flush=True)
    if o.many > 0:
        rss, most, left = many_runs(o.program, demo, o.many, 5)
        tenth, last = rss[min(9, len(rss) - 1)], rss[-1]
        print("%s: %d runs one after another (40 cards, html): VmRSS after the 10th %.1f MB, after the last %.1f MB "
              "(%+.1f%%), highest %.1f MB; most files in the private folder %d; left after SIGTERM: %s"
              % (o.label, len(rss), tenth / 1024, last / 1024, 100 * (last / tenth - 1), max(rss) / 1024, most,
                 ", ".join(left) if left else "nothing"), flush=True)


if __name__ == "__main__":
    sys.exit(main())
