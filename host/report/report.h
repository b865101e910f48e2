// TnrwReport (also TnpqPowerQuery): the report object the host hands a
// plug-in. It carries the parameters, the main query and the layout, prints
// bands into a sink, paginates and reports progress. These are the calls a
// plug-in makes; the engine that binds, lays out and paginates the bands
// lives in host/report/engine/, behind one pointer, so that a plug-in
// compiles none of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/dataset/dataset.h"
#include "host/report/band_sink.h"
#include "host/report/layout.h"
#include "host/report/report_params.h"

namespace nrw::report {

// Raised by TnrwReport::RepPrintSection once the user asked to cancel: the
// run stops in the middle of a card, the plug-in's clean-up runs on the
// way out, and the host that catches it ends the run as cancelled (what
// was printed stays printed).
class RunCancelled : public Exception {
 public:
  RunCancelled();
  ~RunCancelled() override;
};

class TextMetrics;
}  // namespace nrw::report

namespace nrw::data {
class NextCardAhead;
}  // namespace nrw::data

// One query of the report; query 0 is the main query, one row per contract.
class TnpqQuery : public TObject {
 public:
  // Takes the dataset; the connection it runs on must outlive the query.
  explicit TnpqQuery(std::unique_ptr<TDataSet> dataset);
  ~TnpqQuery() override;
  // The open dataset; owned by the query (that is, by the host), valid while
  // the query lives. The plug-in moves its cursor but never frees it.
  TDataSet* GetDataQuery() const { return dataset_.get(); }

 private:
  std::unique_ptr<TDataSet> dataset_;
};

class TnpqPowerQuery : public TObject {
 public:
  TnpqPowerQuery();
  ~TnpqPowerQuery() override;

  // The query at `index`, owned by the report and valid while it lives.
  // Raises Exception "Consulta N não existe no relatório." for an index the
  // report does not have.
  TnpqQuery* GetQueries(int index) const;
  // Takes the query; the first one added is query 0.
  void AddQuery(std::unique_ptr<TnpqQuery> query);
  int QueryCount() const { return static_cast<int>(queries_.size()); }
  // The report's parameters, owned by it and valid while it lives.
  TnpqPowerParam& GetParams() { return params_; }
  const TnpqPowerParam& GetParams() const { return params_; }
  // 0: the next page printed is page 1 of a new card.
  virtual void SetPageNo(int pageNo) = 0;

 protected:
  TnpqPowerParam params_;

 private:
  std::vector<std::unique_ptr<TnpqQuery>> queries_;
};

// Answers whether the user asked to stop; called by CSLShowProgress and
// before every band, so it must be cheap.
using CancelProbe = std::function<bool()>;
// Shows progress (done, total) to the user; may be empty.
using ProgressDisplay = std::function<void(int done, int total)>;

// Every call that prints passes what the sink raises on unchanged, as
// band_sink.h tells; the report then stays fit for Finish.
class TnrwReport : public TnpqPowerQuery {
 public:
  // Begins the document on `sink` (BeginDocument). The sink belongs to the
  // caller and must outlive the report. Text is measured with the page's
  // font family. Raises Exception "A página não tem altura útil: N mm." when
  // the page headers, footers and margins leave no room, as FontFamily::Find
  // does for a family that is not installed, and whatever BeginDocument
  // raises.
  TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink);
  // The same, measuring text with `metrics` (not null).
  TnrwReport(nrw::report::Layout layout, nrw::report::BandSink& sink,
             std::unique_ptr<const nrw::report::TextMetrics> metrics);
  ~TnrwReport() override;

  // Valid while the report lives.
  const nrw::report::Layout& GetLayout() const;

  // Prints band `band` with the parameter values of this moment, its cells
  // grown to hold their lines. A band that does not fit on the current page
  // starts a new one; a band taller than the page body begins where it is
  // and goes on over the pages it needs, each page ending between lines of
  // text. Where the engine itself ends the page under a band that continues
  // a header band, that header prints again at the top of the new page,
  // its title followed by " (continuação)", as it printed last (so the
  // captions a plug-in wrote in parameters are those of the section). A
  // header band that some band continues goes to a new page unless one row
  // of that band, at its defined height, fits below it.
  // Raises Exception "Banda N não existe no layout do relatório." for a band
  // the layout lacks, and as TDataSet::FieldByName does for a field cell
  // whose field the main query lacks (while the query has a current row).
  // Raises RunCancelled, printing nothing, when the cancel probe says the
  // user asked to stop: the plug-in asks for progress only after the last
  // copy of a card, and a card of many copies or many lines would otherwise
  // run on long after the user asked.
  void RepPrintSection(int band);
  // `list` holds pairs (band, rows): true when band `band` and `rows` bands
  // of its detail band (band + 1) after it fit on the current page together,
  // each measured as it would print with the parameter values of this
  // moment. Prints nothing. Raises Exception "CanPrintSection: a lista deve
  // ter pares (banda, linhas); recebeu N números." for a list of odd length,
  // and as RepPrintSection does for a band the layout lacks.
  bool CanPrintSection(const std::vector<int>& list) const;
  // true: the current page ends (footer, EndPage); the next band starts a
  // new one. false, or no page open, does nothing.
  void SetCSLIsPageEnd(bool value);
  void SetPageNo(int pageNo) override;
  // Shows the progress (the display, then the sink's Progress) and asks the
  // cancel probe; true when the user asked to cancel. Without a probe, false.
  bool CSLShowProgress(int done, int total);

  // The report keeps the probe and the display and calls them from
  // CSLShowProgress: what they refer to must outlive the report's run.
  void SetCancelProbe(CancelProbe probe);
  void SetProgressDisplay(ProgressDisplay display);

  // The host ends the document: closes the last page and tells the sink
  // (EndDocument with `end` and `message`). Only the first call acts, even
  // when the sink raised from it.
  void Finish(nrw::report::RunEnd end, const std::string& message);

  // Bands printed so far (page headers and footers not counted).
  int64_t BandsPrinted() const;

  // The main query's columns that name a card, as its stored text names
  // them ("FC.CodigoEmpresa"; the part after the last '.' is the field):
  // the company's and the contract's. Without them (or without those fields
  // in the main query) the message says "No registro em impressão".
  void SetCardKeys(std::string companyColumn, std::string contractColumn);
  // What SetCardKeys gave: company's column, contract's column.
  std::pair<std::string, std::string> CardKeys() const;
  // Calls the plug-in's entry `imprimir` with this report. An Exception
  // raised while a card printed (from SetPageNo(0) on, while the main query
  // has a current row) comes out as an Exception whose message begins with
  // where: "Empresa 1, contrato 42, depois da banda 9 (salários:
  // cabeçalho): " (the last band the card printed; "na banda N (NOME)" for
  // one raised while printing it, "antes da primeira banda" before any),
  // then the message raised. RunCancelled, what is raised outside a card and
  // anything that is not an Exception pass unchanged.
  void RunPlugin(const std::function<void(TObject*)>& imprimir);

  // Whether a run of the plug-in sends the next card's statements to the
  // database while a card prints (nrw::data::NextCardAhead), where that
  // spares round trips: on unless turned off, and what it prints is the
  // same either way.
  void SetSendAhead(bool on) { sendAhead_ = on; }
  bool SendsAhead() const { return sendAhead_; }
  // What sends them for a run of the plug-in on this thread while it
  // lives (RunPlugin makes one): nullptr when off or without a main query.
  std::unique_ptr<nrw::data::NextCardAhead> SendNextCardAhead() const;

 private:
  // The start of RunPlugin's message, or empty outside a card.
  std::string CardPlace() const;

  // The engine behind the calls (host/report/engine/): the binding of the
  // cells to the parameters and the main query, and the printer of the
  // bands on their pages.
  struct Engine;
  std::unique_ptr<Engine> engine_;
  bool sendAhead_ = true;
};
