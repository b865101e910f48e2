#!/usr/bin/python3
"""A stand-in of the API of `ctps-report serve`, for trying the page in
web/ without the server: the same addresses, token, Host and Origin checks
and JSON, the companies and contracts read from a demo database, and the
documents made by `ctps-report run` itself. Progress is made up (one card
every CTPS_SERVE_SLOW_MS, default 20 ms). It prints its address as serve
does:  stub_api.py --db demo.db --program build/bin/ctps-report
"""
import argparse, http.server, json, os, secrets, socketserver, sqlite3, subprocess
import tempfile, threading, time, urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CHOICES = {
    "pTipoCons": ["Salários", "Afastamentos", "Férias", "Valores Sindicais", "Cargos", "Escalas",
                  "Locais/Filiais", "Estabilidade", "Anotações", None, "Rescisão"],
    "pTipoGRCSCHeck": ["Sindical", "Assistencial", "Confederativa", "Mensalidade", "Negocial"],
}


def definition():
    with open(os.path.join(SOURCE, "reports", "atualizacao_ctps.json"), encoding="utf-8") as f:
        report = json.load(f)
    params = []
    for p in report["parameters"]:
        out = {"name": p["name"], "kind": p["kind"], "label": p.get("caption", p["name"]),
               "default": p.get("default", "")}
        if "max" in p:
            out["max"] = p["max"]
        if p["name"] in CHOICES:
            out["choices"] = [{"value": str(i + 1), "label": label}
                              for i, label in enumerate(CHOICES[p["name"]]) if label]
        if p["name"] == "pRelatorioProfessor":
            out["switch"] = True
        if p["name"] in ("pCodigoEmpresa", "pCodigoFuncContr", "pCodigoGrupoProc"):
            out["selection"] = True
        params.append(out)
    return {"title": report["title"], "params": params}


def codes(text):
    result = []
    for part in filter(None, (text or "").split(";")):
        if "-" in part:
            a, b = part.split("-")
            result.extend(range(int(a), int(b) + 1))
        else:
            result.append(int(part))
    return result


class Run:
    def __init__(self, ident, params, fmt, cards):
        self.id, self.params, self.format, self.total = ident, params, fmt, cards
        self.done, self.outcome, self.message, self.pages = 0, None, "", 0
        self.started = time.strftime("%d/%m/%Y %H:%M:%S")
        self.cancel = threading.Event()
        self.path = None
        self.changed = threading.Condition()


class Stub:
    def __init__(self, args):
        self.args = args
        self.token = secrets.token_hex(16)
        self.runs = []
        self.folder = tempfile.mkdtemp(prefix="ctps-stub-")
        self.lock = threading.Lock()

    def db(self):
        return sqlite3.connect("file:%s?mode=ro" % self.args.db, uri=True)

    def cards(self, params):
        db = self.db()
        sql, bind = "SELECT COUNT(*) FROM FuncContrato WHERE 1=1", []
        for name, column in (("pCodigoEmpresa", "CodigoEmpresa"), ("pCodigoFuncContr", "CodigoFuncContr")):
            if params.get(name):
                wanted = codes(params[name])
                sql += " AND %s IN (%s)" % (column, ",".join("?" * len(wanted)))
                bind += wanted
        return db.execute(sql, bind).fetchone()[0]

    def work(self, run):
        slow = int(os.environ.get("CTPS_SERVE_SLOW_MS", "20")) / 1000.0
        for _ in range(run.total):
            if run.cancel.wait(slow):
                break
            with run.changed:
                run.done += 1
                run.pages = run.done
                run.changed.notify_all()
        run.path = os.path.join(self.folder, run.id + "." + run.format)
        command = [self.args.program, "run", "--db", self.args.db, "--quiet", "--format", run.format,
                   "--out", run.path]
        for name, value in run.params.items():
            command += ["--param", "%s=%s" % (name, value)]
        if "pRelatorioProfessor" not in run.params:
            command += ["--no-param", "pRelatorioProfessor"]
        done = subprocess.run(command, capture_output=True, text=True)
        with run.changed:
            if run.cancel.is_set():
                run.outcome, run.message = "cancelled", "Cancelado pelo usuário."
            elif done.returncode != 0:
                run.outcome, run.message = "error", done.stderr.strip()[-300:]
            else:
                run.outcome, run.done = "completed", run.total
            run.changed.notify_all()


class Handler(http.server.BaseHTTPRequestHandler):
    stub = None

    def log_message(self, *args):
        pass

    def reply(self, status, body=None, headers=()):
        data = b"" if body is None else json.dumps(body, ensure_ascii=False).encode()
        self.send_response(status)
        if body is not None:
            self.send_header("Content-Type", "application/json; charset=utf-8")
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def allowed(self):
        port = self.server.server_address[1]
        host = self.headers.get("Host", "")
        if host not in ("127.0.0.1:%d" % port, "localhost:%d" % port):
            self.reply(403, {"error": "Endereço não permitido."})
            return False
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if self.command == "GET" and query.get("token") == [self.stub.token]:
            self.reply(303, None, [("Location", "/"), ("Set-Cookie",
                       "ctps_token=%s; HttpOnly; SameSite=Strict; Path=/" % self.stub.token)])
            return False
        cookies = dict(c.strip().split("=", 1) for c in self.headers.get("Cookie", "").split(";") if "=" in c)
        if self.stub.token not in (cookies.get("ctps_token"), self.headers.get("X-CTPS-Token")):
            self.reply(403, {"error": "Acesso negado: abra o endereço que o servidor mostrou."})
            return False
        if self.command == "POST" and self.headers.get("Origin") != "http://" + host:
            self.reply(403, {"error": "Origem não permitida."})
            return False
        return True

    def do_GET(self):
        if not self.allowed():
            return
        url = urllib.parse.urlsplit(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        parts = url.path.strip("/").split("/")
        if url.path in ("/", "/app.js", "/app.css"):
            name = {"/": "index.html", "/app.js": "app.js", "/app.css": "app.css"}[url.path]
            kind = {"html": "text/html", "js": "text/javascript", "css": "text/css"}[name.split(".")[1]]
            with open(os.path.join(SOURCE, "web", name), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", kind + "; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif url.path == "/api/definition":
            self.reply(200, definition())
        elif url.path == "/api/companies":
            self.page(q, "SELECT CodigoEmpresa, NomeEmpresa, CNPJ FROM Empresa WHERE 1=1",
                      [], "NomeEmpresa LIKE ? OR CNPJ LIKE ?", 2,
                      lambda r: {"code": r[0], "name": r[1], "cnpj": r[2] or ""})
        elif url.path == "/api/contracts":
            self.page(q, "SELECT CodigoFuncContr, NomeFunc, DataAdm, CPF FROM FuncContrato WHERE CodigoEmpresa = ?",
                      [int(q.get("company", "0"))], "NomeFunc LIKE ? OR CPF LIKE ?", 2,
                      lambda r: {"code": r[0], "registration": "Ficha %06d" % r[0], "name": r[1],
                                 "admission": "/".join(reversed(str(r[2])[:10].split("-"))), "cpf": r[3] or ""})
        elif url.path == "/api/runs":
            self.reply(200, [{"id": r.id, "params": r.params, "format": r.format, "outcome": r.outcome,
                              "cards": r.done, "pages": r.pages, "started": r.started}
                             for r in reversed(self.stub.runs[-10:])])
        elif len(parts) == 4 and parts[:2] == ["api", "runs"]:
            run = next((r for r in self.stub.runs if r.id == parts[2]), None)
            if run is None:
                return self.reply(404, {"error": "Execução desconhecida."})
            if parts[3] == "events":
                self.events(run)
            elif parts[3] == "output" and run.path and os.path.exists(run.path):
                with open(run.path, "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Type", {"pdf": "application/pdf", "html": "text/html; charset=utf-8"}
                                 .get(run.format, "application/x-ndjson"))
                if run.format == "pdf":
                    self.send_header("Content-Disposition", 'attachment; filename="atualizacao_ctps.pdf"')
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
            else:
                self.reply(404, {"error": "Sem documento."})
        else:
            self.reply(404, {"error": "Não encontrado."})

    def page(self, q, sql, bind, search, n, row):
        text = q.get("q", "")
        if text:
            like = "%" + text.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_") + "%"
            sql += " AND (" + search.replace("?", "? ESCAPE '\\'") + ")"
            bind = bind + [like] * n
        page = max(1, int(q.get("page", "1")))
        db = self.stub.db()
        total = db.execute("SELECT COUNT(*) FROM (" + sql + ")", bind).fetchone()[0]
        rows = db.execute(sql + " ORDER BY 1 LIMIT 100 OFFSET ?", bind + [(page - 1) * 100]).fetchall()
        self.reply(200, {"total": total, "page": page, "items": [row(r) for r in rows]})

    def events(self, run):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        seen = -1
        while True:
            with run.changed:
                while run.done == seen and run.outcome is None:
                    run.changed.wait(1)
                seen, outcome = run.done, run.outcome
                data = {"done": run.done, "total": run.total, "pages": run.pages,
                        "secondsLeft": (run.total - run.done) * 0.02}
            self.wfile.write(b"event: progress\ndata: " + json.dumps(data).encode() + b"\n\n")
            if outcome:
                end = {"outcome": outcome, "message": run.message, "pages": run.pages}
                self.wfile.write(b"event: end\ndata: " + json.dumps(end, ensure_ascii=False).encode() + b"\n\n")
                self.wfile.flush()
                return
            self.wfile.flush()

    def do_POST(self):
        if not self.allowed():
            return
        length = int(self.headers.get("Content-Length", "0"))
        if length > 65536:
            return self.reply(413, {"error": "Pedido grande demais."})
        body = json.loads(self.rfile.read(length) or b"{}")
        parts = urllib.parse.urlsplit(self.path).path.strip("/").split("/")
        if parts == ["api", "runs"]:
            declared = {p["name"]: p for p in definition()["params"]}
            params = body.get("params", {})
            problems = []
            for name, value in params.items():
                if name not in declared:
                    problems.append({"parameter": name, "message": "Parâmetro desconhecido: %s" % name})
                elif declared[name]["kind"] == "date" and value:
                    d, m, y = (value.split("/") + ["", "", ""])[:3]
                    if not (len(y) == 4 and y.isdigit() and d.isdigit() and m.isdigit()):
                        problems.append({"parameter": name,
                                         "message": "%s: '%s' não é uma data dd/mm/aaaa válida" % (name, value)})
            if problems:
                return self.reply(400, {"problems": problems, "warnings": []})
            with self.stub.lock:
                if any(r.outcome is None for r in self.stub.runs):
                    return self.reply(409, {"error": "Já há um relatório em execução; espere que termine ou cancele-o."})
                run = Run("r%d" % (len(self.stub.runs) + 1), params, body.get("format", "html"),
                          self.stub.cards(params))
                self.stub.runs.append(run)
            threading.Thread(target=self.stub.work, args=(run,), daemon=True).start()
            self.reply(201, {"id": run.id})
        elif len(parts) == 4 and parts[3] == "cancel":
            run = next((r for r in self.stub.runs if r.id == parts[2]), None)
            if run is None:
                return self.reply(404, {"error": "Execução desconhecida."})
            run.cancel.set()
            self.reply(202, {})
        else:
            self.reply(404, {"error": "Não encontrado."})


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--db", required=True)
    parser.add_argument("--program", default=os.path.join(SOURCE, "build", "bin", "ctps-report"))
    args = parser.parse_args()
    Handler.stub = Stub(args)
    server = Server(("127.0.0.1", 0), Handler)
    print("http://127.0.0.1:%d/?token=%s" % (server.server_address[1], Handler.stub.token), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
