// The page of `ctps-report serve`: the report's parameters as a form, the
// companies and contracts chosen from the database, a run followed by its
// progress, its HTML output previewed page by page. Everything it knows of
// the report comes from /api/definition.
"use strict";

const PAGE_SIZE = 100;
const state = {
  definition: null,
  companies: new Map(),   // code -> {code, name, cnpj}
  contracts: new Map(),   // code -> {code, registration, name}
  running: null,          // id of the run being followed
  lastParams: null,       // the parameters of the last preview
  pages: [], pageIndex: 0,
};

const $ = (id) => document.getElementById(id);

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (key === "text") node.textContent = value;
    else if (value === true) node.setAttribute(key, "");
    else if (value !== false && value !== undefined && value !== null) node.setAttribute(key, value);
  }
  for (const child of children) node.append(child);
  return node;
}

async function api(path, options) {
  const response = await fetch(path, Object.assign({credentials: "same-origin"}, options || {}));
  let body = null;
  try { body = await response.json(); } catch (e) { body = null; }
  return {status: response.status, body};
}

function errorText(result) {
  if (result.body && result.body.error) return result.body.error;
  return "O servidor respondeu " + result.status + ".";
}

// dd/mm/aaaa <-> the yyyy-mm-dd of a date field.
function toIsoDate(text) {
  const m = /^(\d{2})\/(\d{2})\/(\d{4,})$/.exec(text || "");
  return m ? m[3] + "-" + m[2] + "-" + m[1] : "";
}
function fromIsoDate(iso) {
  const m = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(iso || "");
  return m ? m[3] + "/" + m[2] + "/" + m[1] : "";
}

// Sorted codes as the list parameters take them: adjacent codes as a range.
function codeList(codes) {
  const sorted = [...new Set(codes.map(Number))].sort((a, b) => a - b);
  const parts = [];
  for (let i = 0; i < sorted.length;) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) ++j;
    parts.push(j > i ? sorted[i] + "-" + sorted[j] : String(sorted[i]));
    i = j + 1;
  }
  return parts.join(";");
}

// ---- the form from the definition ----

function buildForm(definition) {
  $("title").textContent = definition.title;
  document.title = definition.title;
  const holder = $("params");
  holder.replaceChildren();
  for (const param of definition.params) {
    if (param.name === "pCodigoEmpresa" || param.name === "pCodigoFuncContr") continue;
    holder.append(fieldFor(param));
  }
}

function problemSlot(name) {
  return el("p", {class: "problem", id: "problem-" + name, role: "alert", hidden: true});
}

function fieldFor(param) {
  const id = "param-" + param.name;
  const wrap = el("div", {class: "field field-" + param.kind, "data-param": param.name});
  if (param.choices) {
    const set = el("fieldset", {class: "choices", id});
    set.append(el("legend", {text: param.label}));
    const given = (param.default || "").split(";").map((s) => s.trim()).filter(Boolean);
    for (const choice of param.choices) {
      const boxId = id + "-" + choice.value;
      const box = el("input", {type: "checkbox", id: boxId, value: choice.value,
                                checked: given.includes(choice.value)});
      set.append(el("span", {class: "choice"}, box, el("label", {for: boxId, text: choice.label})));
    }
    wrap.append(set, problemSlot(param.name));
    return wrap;
  }
  if (param.switch) {
    const box = el("input", {type: "checkbox", id, role: "switch", checked: true});
    wrap.classList.add("switch");
    wrap.append(box, el("label", {for: id, text: param.label}), problemSlot(param.name));
    return wrap;
  }
  wrap.append(el("label", {for: id, text: param.label}));
  let input;
  if (param.kind === "date") {
    input = el("input", {type: "date", id, value: toIsoDate(param.default), max: "9999-12-31"});
  } else if (param.kind === "integer") {
    input = el("input", {type: "number", id, step: 1, min: 0, value: param.default || ""});
    if (param.max !== undefined) input.max = param.max;
    input.inputMode = "numeric";
  } else {
    input = el("input", {type: "text", id, value: param.default || ""});
  }
  input.setAttribute("aria-describedby", "problem-" + param.name);
  wrap.append(input, problemSlot(param.name));
  return wrap;
}

// The parameters the form gives, by the definition's names. Left out: a
// choice with nothing ticked (the definition's default holds), the switch
// turned off (the plug-in reads only whether it is there).
function formParams() {
  const params = {};
  const local = [];
  for (const param of state.definition.params) {
    const id = "param-" + param.name;
    if (param.name === "pCodigoEmpresa") {
      if (state.companies.size) params[param.name] = codeList([...state.companies.keys()]);
    } else if (param.name === "pCodigoFuncContr") {
      if (state.companies.size === 1 && state.contracts.size) {
        params[param.name] = codeList([...state.contracts.keys()]);
      }
    } else if (param.choices) {
      const ticked = [...document.querySelectorAll("#" + id + " input:checked")].map((b) => b.value);
      if (ticked.length) params[param.name] = ticked.join(";");
    } else if (param.switch) {
      if ($(id).checked) params[param.name] = param.default || "S";
    } else {
      const input = $(id);
      if (param.kind === "date") {
        if (input.validity.badInput) {
          local.push({parameter: param.name, message: param.label + ": a data está incompleta."});
        } else if (input.value) {
          params[param.name] = fromIsoDate(input.value);
        }
      } else if (input.value !== "") {
        params[param.name] = input.value;
      }
    }
  }
  return {params, local};
}

// ---- problems beside their fields ----

function clearProblems() {
  for (const node of document.querySelectorAll(".problem")) { node.hidden = true; node.textContent = ""; }
  for (const node of document.querySelectorAll("[aria-invalid]")) node.removeAttribute("aria-invalid");
  $("problems").hidden = true;
  $("problems").replaceChildren();
  $("warnings").hidden = true;
  $("warnings").replaceChildren();
}

function showProblems(problems, warnings) {
  const general = [];
  let first = null;
  for (const problem of problems || []) {
    const slot = $("problem-" + problem.parameter);
    if (!slot) { general.push(problem.message); continue; }
    slot.textContent = slot.textContent ? slot.textContent + " " + problem.message : problem.message;
    slot.hidden = false;
    const input = $("param-" + problem.parameter);
    if (input) input.setAttribute("aria-invalid", "true");
    first = first || input || slot;
  }
  if (general.length) {
    const box = $("problems");
    box.append(el("h2", {text: "Não foi possível executar"}));
    const list = el("ul");
    for (const text of general) list.append(el("li", {text}));
    box.append(list);
    box.hidden = false;
  }
  if (warnings && warnings.length) {
    const box = $("warnings");
    box.append(el("h2", {text: "Avisos"}));
    const list = el("ul");
    for (const w of warnings) list.append(el("li", {text: typeof w === "string" ? w : (w.message || JSON.stringify(w))}));
    box.append(list);
    box.hidden = false;
  }
  if (first && first.focus) first.focus();
}

// ---- companies and contracts ----

function setPager(pager, page, total, noun) {
  const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  pager.querySelector(".pager-text").textContent =
      total + " " + noun + " · página " + page + " de " + pages;
  pager.querySelector('[data-step="-1"]').disabled = page <= 1;
  pager.querySelector('[data-step="1"]').disabled = page >= pages;
}

// One page of a searched list (companies, or a company's contracts) as rows
// of check boxes; `chosen` holds what is ticked, across pages and searches.
// An answer that a later search overtook is dropped.
async function loadList(list) {
  const seq = ++list.seq;
  const q = $(list.search).value.trim();
  const result = await api(list.url() + "q=" + encodeURIComponent(q) + "&page=" + list.page);
  if (seq !== list.seq) return;
  const body = $(list.table).tBodies[0];
  const width = list.columns.length + 1;
  body.replaceChildren();
  if (result.status !== 200) {
    body.append(el("tr", {}, el("td", {colspan: width, text: errorText(result)})));
    return;
  }
  for (const item of result.body.items) {
    const id = list.prefix + item.code;
    const box = el("input", {type: "checkbox", id, checked: list.chosen.has(item.code),
                              "aria-label": list.boxLabel + item.name});
    box.addEventListener("change", () => {
      if (box.checked) list.chosen.set(item.code, item);
      else list.chosen.delete(item.code);
      list.changed();
    });
    const cells = list.columns.map((key) => key === "name"
        ? el("td", {}, el("label", {for: id, text: item.name}))
        : el("td", {text: item[key] === undefined ? "" : String(item[key])}));
    body.append(el("tr", {}, el("td", {}, box), ...cells));
  }
  if (!result.body.items.length) body.append(el("tr", {}, el("td", {colspan: width, text: list.none})));
  setPager($(list.pager), list.page, result.body.total, list.noun);
}

const companyList = {
  seq: 0, page: 1, chosen: state.companies, search: "company-q", table: "company-table",
  pager: "company-pager", prefix: "company-", boxLabel: "Escolher a empresa ",
  columns: ["code", "name", "cnpj"], none: "Nenhuma empresa encontrada.", noun: "empresa(s)",
  url: () => "/api/companies?", changed: () => companiesChanged(),
};
const contractList = {
  seq: 0, page: 1, chosen: state.contracts, search: "contract-q", table: "contract-table",
  pager: "contract-pager", prefix: "contract-", boxLabel: "Escolher o contrato de ",
  columns: ["registration", "name", "admission", "cpf"], none: "Nenhum contrato encontrado.",
  noun: "contrato(s)",
  url: () => "/api/contracts?company=" + encodeURIComponent([...state.companies.keys()][0]) + "&",
  changed: () => contractsChanged(),
};

function companiesChanged() {
  const names = [...state.companies.values()].map((c) => c.code + " " + c.name);
  $("company-chosen").textContent = names.length ? "Escolhidas: " + names.join("; ") : "Nenhuma empresa escolhida: saem todas.";
  state.contracts.clear();
  contractList.page = 1;
  $("contract-q").value = "";
  const one = state.companies.size === 1;
  $("contracts-area").hidden = !one;
  $("contracts-hint").textContent = one
      ? "Marque os contratos a imprimir; sem escolha, saem todos os da empresa."
      : "Escolha uma só empresa para escolher os seus contratos; sem escolha, saem todos os contratos das empresas escolhidas.";
  contractsChanged();
  if (one) loadList(contractList);
}

function contractsChanged() {
  const names = [...state.contracts.values()].map((c) => c.name);
  $("contract-chosen").textContent = names.length ? "Escolhidos: " + names.join("; ") : "Nenhum contrato escolhido: saem todos.";
}

function debounce(fn, ms) {
  let timer = null;
  return () => { clearTimeout(timer); timer = setTimeout(fn, ms); };
}

// ---- runs ----

function setBusy(busy) {
  $("run").disabled = busy;
  $("save-pdf").disabled = busy || !state.lastParams;
  $("cancel").disabled = !busy;
}

async function startRun(params, format) {
  // The last run's outcome no longer stands once another is asked for.
  $("progress-box").dataset.outcome = "";
  const result = await api("/api/runs", {
    method: "POST",
    headers: {"Content-Type": "application/json"},
    body: JSON.stringify({params, format}),
  });
  if (result.status === 201) {
    // A run may start with warnings (characters no font has, say).
    if (result.body.warnings && result.body.warnings.length) showProblems([], result.body.warnings);
    return result.body.id;
  }
  if (result.status === 400 && result.body && result.body.problems) {
    showProblems(result.body.problems, result.body.warnings);
  } else {
    showProblems([{parameter: "", message: errorText(result)}], []);
  }
  return null;
}

function describeProgress(p) {
  let text = p.done + " de " + p.total + " cartões · " + p.pages + (p.pages === 1 ? " página" : " páginas");
  if (typeof p.secondsLeft === "number" && p.done < p.total) {
    text += " · cerca de " + Math.max(1, Math.round(p.secondsLeft)) + " s restantes";
  }
  return text;
}

const OUTCOMES = {completed: "Concluído", cancelled: "Cancelado", error: "Erro"};

// Follows a run to its end; resolves with the end event's data.
function followRun(id, what) {
  state.running = id;
  setBusy(true);
  $("progress-box").dataset.outcome = "";
  $("progress-label").textContent = what + " em execução…";
  $("progress").max = 1;
  $("progress").value = 0;
  $("progress-text").textContent = "Começando…";
  return new Promise((resolve) => {
    const source = new EventSource("/api/runs/" + encodeURIComponent(id) + "/events");
    let last = null;
    source.addEventListener("progress", (event) => {
      const p = JSON.parse(event.data);
      last = p;
      $("progress").max = Math.max(1, p.total);
      $("progress").value = p.done;
      $("progress-text").textContent = describeProgress(p);
    });
    source.addEventListener("end", (event) => {
      source.close();
      const end = JSON.parse(event.data);
      state.running = null;
      setBusy(false);
      $("progress-box").dataset.outcome = end.outcome;
      $("progress-label").textContent = what + ": " + (OUTCOMES[end.outcome] || end.outcome);
      if (end.outcome === "completed") $("progress").value = $("progress").max;
      const cards = last ? last.done + " de " + last.total + " cartões · " : "";
      $("progress-text").textContent = (end.message ? end.message + " · " : "") + cards +
          end.pages + (end.pages === 1 ? " página" : " páginas");
      loadRuns();
      resolve(end);
    });
    source.onerror = () => {
      if (source.readyState === EventSource.CLOSED && state.running === id) {
        state.running = null;
        setBusy(false);
        $("progress-label").textContent = what + ": a conexão com o servidor caiu.";
        resolve({outcome: "error", message: "conexão perdida", pages: 0});
      }
    };
  });
}

async function onRun(event) {
  event.preventDefault();
  if (state.running) return;
  clearProblems();
  const {params, local} = formParams();
  if (local.length) { showProblems(local, []); return; }
  const id = await startRun(params, "html");
  if (!id) return;
  const end = await followRun(id, "Relatório");
  if (end.outcome !== "error") {
    state.lastParams = params;
    await showPreview("/api/runs/" + encodeURIComponent(id) + "/output");
  }
  setBusy(false);
}

async function onSavePdf() {
  if (state.running || !state.lastParams) return;
  clearProblems();
  const id = await startRun(state.lastParams, "pdf");
  if (!id) return;
  const end = await followRun(id, "PDF");
  if (end.outcome === "completed") download("/api/runs/" + encodeURIComponent(id) + "/output");
}

function download(href) {
  const link = el("a", {href, download: ""});
  document.body.append(link);
  link.click();
  link.remove();
}

async function onCancel() {
  if (!state.running) return;
  $("cancel").disabled = true;
  $("progress-label").textContent = "Cancelando…";
  const result = await api("/api/runs/" + encodeURIComponent(state.running) + "/cancel", {method: "POST"});
  if (result.status !== 202) $("progress-text").textContent = errorText(result);
}

// ---- preview ----

function showPreview(src) {
  const frame = $("preview");
  return new Promise((resolve) => {
    frame.onload = () => {
      const doc = frame.contentDocument;
      const style = doc.createElement("style");
      style.textContent =
          "@media screen { .page { display: none; } .page.current { display: block; } }";
      doc.head.append(style);
      state.pages = [...doc.querySelectorAll("section.page")];
      state.pageIndex = 0;
      $("preview-empty").hidden = true;
      frame.classList.add("loaded");
      $("print").disabled = false;
      showPage(0);
      resolve();
    };
    frame.src = src;
  });
}

function fitPreview() {
  const frame = $("preview");
  const doc = frame.contentDocument;
  const page = state.pages[state.pageIndex];
  if (!doc || !page) return;
  doc.documentElement.style.zoom = "";
  const width = page.getBoundingClientRect().width;
  const zoom = Math.min(1, (frame.clientWidth - 24) / width);
  doc.documentElement.style.zoom = String(zoom);
  frame.style.height = Math.ceil(page.getBoundingClientRect().height * zoom + 60) + "px";
}

function showPage(index) {
  const count = state.pages.length;
  if (!count) {
    $("page-count").textContent = "de 0";
    return;
  }
  state.pageIndex = Math.max(0, Math.min(count - 1, index));
  state.pages.forEach((page, i) => page.classList.toggle("current", i === state.pageIndex));
  $("page-number").value = state.pageIndex + 1;
  $("page-number").max = count;
  $("page-number").disabled = false;
  $("page-count").textContent = "de " + count;
  $("prev-page").disabled = state.pageIndex === 0;
  $("next-page").disabled = state.pageIndex === count - 1;
  fitPreview();
}

// ---- the last runs ----

// The start of a run as a clerk reads it, whether the server gives seconds
// since 1970 or an ISO time; any other text as given.
function startedText(started) {
  const date = typeof started === "number" ? new Date(started * 1000)
      : /^\d{4}-\d{2}-\d{2}T/.test(started || "") ? new Date(started) : null;
  return date && !isNaN(date) ? date.toLocaleString("pt-BR") : (started || "");
}

function paramsSummary(params) {
  return Object.entries(params || {}).map(([k, v]) => k + "=" + v).join(", ");
}

async function loadRuns() {
  const result = await api("/api/runs");
  const body = $("runs-table").tBodies[0];
  body.replaceChildren();
  if (result.status !== 200 || !Array.isArray(result.body)) return;
  for (const run of result.body) {
    const link = run.outcome === "completed" || run.outcome === "cancelled"
        ? el("a", {href: "/api/runs/" + encodeURIComponent(run.id) + "/output", target: "_blank", text: "Abrir"})
        : "";
    body.append(el("tr", {"data-run": run.id},
                   el("td", {text: startedText(run.started)}), el("td", {class: "params", text: paramsSummary(run.params)}),
                   el("td", {text: run.format || ""}), el("td", {text: OUTCOMES[run.outcome] || run.outcome || "em execução"}),
                   el("td", {text: run.cards === undefined ? "" : String(run.cards)}),
                   el("td", {text: run.pages === undefined ? "" : String(run.pages)}), el("td", {}, link)));
  }
  if (!result.body.length) body.append(el("tr", {}, el("td", {colspan: 7, text: "Nenhuma execução ainda."})));
}

// ---- start ----

async function start() {
  const result = await api("/api/definition");
  if (result.status !== 200) {
    showProblems([{parameter: "", message: errorText(result)}], []);
    return;
  }
  state.definition = result.body;
  buildForm(result.body);
  companiesChanged();
  $("form").addEventListener("submit", onRun);
  $("save-pdf").addEventListener("click", onSavePdf);
  $("print").addEventListener("click", () => $("preview").contentWindow.print());
  $("cancel").addEventListener("click", onCancel);
  $("prev-page").addEventListener("click", () => showPage(state.pageIndex - 1));
  $("next-page").addEventListener("click", () => showPage(state.pageIndex + 1));
  $("page-number").addEventListener("change", () => showPage(Number($("page-number").value) - 1));
  window.addEventListener("resize", debounce(fitPreview, 100));
  for (const list of [companyList, contractList]) {
    $(list.search).addEventListener("input", debounce(() => { list.page = 1; loadList(list); }, 250));
    for (const button of $(list.pager).querySelectorAll("button")) {
      button.addEventListener("click", () => { list.page += Number(button.dataset.step); loadList(list); });
    }
  }
  await Promise.all([loadList(companyList), loadRuns()]);
  document.body.dataset.ready = "true";
}

document.addEventListener("DOMContentLoaded", start);
