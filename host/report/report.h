// TnrwReport (also TnpqPowerQuery): the report object the host hands a
// plug-in. It carries the parameters, the main query and the layout, prints
// bands into a sink, paginates and reports progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/dataset/dataset.h"
#include "host/report/engine/band_layout.h"
#include "host/report/band_sink.h"
#include "host/report/layout.h"
#include "host/report/engine/pagination.h"
#include "host/report/report_params.h"
#include "host/report/engine/text_metrics.h"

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
}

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
  const nrw::report::Layout& GetLayout() const { return layout_; }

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
  void SetCancelProbe(CancelProbe probe) { cancelProbe_ = std::move(probe); }
  void SetProgressDisplay(ProgressDisplay display) { progressDisplay_ = std::move(display); }

  // The host ends the document: closes the last page and tells the sink
  // (EndDocument with `end` and `message`). Only the first call acts, even
  // when the sink raised from it.
  void Finish(nrw::report::RunEnd end, const std::string& message);

  // Bands printed so far (page headers and footers not counted).
  int64_t BandsPrinted() const { return bandsPrinted_; }

 private:
  void OpenPage();
  void ClosePage();
  // Prints the page header or footer at `topMm` from the page's top edge.
  void EmitFrame(const nrw::report::BandDef& band, double topMm);
  // Prints again the header band `number`, at the top of the body.
  void EmitContinuation(int number);
  // Hands the sink, through frame_ (whose cell texts the caller set), a band
  // the plug-in did not ask for: a page's header or footer, or a header
  // printed again above the rows of its section that went on to a new page.
  void SendUnasked(const nrw::report::BandDef& band, const nrw::report::BandLayout& laidOut, double topMm,
                   double heightMm, bool headerOrFooter);
  // Every cell's text as it would print now, without the items and field
  // places CellItems keeps (for measuring and for a header kept to print
  // again).
  void ResolveAsNow(const nrw::report::BandDef& band, std::vector<std::string>& texts) const;
  // Brings the output parameters of printed_ up to date.
  void RefreshOutputs();
  // Writes into `texts` the texts of the band's cells other than fixed
  // text, with the items and field places CellItems keeps for the band.
  void ResolveCells(const nrw::report::BandDef& band, const std::vector<const TnpqParamItem*>& items,
                    std::vector<int>& fieldAt, std::vector<std::string>& texts) const;
  // `item` is the cell's parameter item, for a parameter cell.
  // `fieldAt` keeps, from one print to the next, where a field cell found
  // its field in the main query (-1: not looked up yet).
  void ResolveCell(const nrw::report::CellDef& cell, const TnpqParamItem* item, std::string& text,
                   int& fieldAt) const;
  // The height of band `number` printed with the values of this moment.
  double MeasuredHeight(int number) const;
  double BodyTopMm() const;

  // A header band that detail bands continue, as the engine prints it again:
  // its texts as it printed last (or, before it printed, as they are when
  // first needed), its title marked, laid out once.
  struct Continued {
    bool ready = false;
    std::vector<std::string> texts;
    nrw::report::BandLayout layout;
  };
  Continued& Continuation(int number);
  void KeepForContinuation(const nrw::report::BandDef& band, const std::vector<std::string>& texts);

  nrw::report::Layout layout_;
  nrw::report::BandSink& sink_;
  std::unique_ptr<const nrw::report::TextMetrics> metrics_;
  std::unique_ptr<nrw::report::Paginator> paginator_;
  // Per header band that some band continues: the defined height of the
  // shortest such band, the row the header keeps with on its page.
  std::unordered_map<const nrw::report::BandDef*, double> keepWith_;
  std::unordered_map<int, Continued> continued_;
  CancelProbe cancelProbe_;
  ProgressDisplay progressDisplay_;
  int64_t bandsPrinted_ = 0;
  int lastPageNo_ = 0;    // number of the last page opened in the card
  int page_ = 0;          // the open page's number inside the card
  int physicalPage_ = 0;  // pages opened in the document
  bool finished_ = false;
  // Reused for every band, so printing a band allocates nothing once the
  // texts have grown to their usual lengths.
  nrw::report::PrintedBand printed_;
  // The page headers, footers and headers printed again go through their
  // own band, so they can print between the pieces of a band in printed_.
  nrw::report::PrintedBand frame_;
  nrw::report::BandLayout bandLayout_;
  nrw::report::BandLayout frameLayout_;
  mutable nrw::report::BandLayout probeLayout_;  // CanPrintSection's
  mutable std::vector<std::string> probeTexts_;
  std::vector<nrw::report::Piece> pieces_;
  // For each output value in printed_, the item and its count of changes it
  // was copied from: an unchanged value is not copied again. Kept for one
  // generation of the parameters, within which no item goes.
  std::vector<std::pair<const TnpqParamItem*, uint64_t>> outputCopied_;
  uint64_t outputCopiedGeneration_ = UINT64_MAX;

  // The parameter items a band reads, found by name once and kept while the
  // parameter list keeps its generation: the output parameters, and per band
  // the item of each parameter cell (nullptr for other cells or a name the
  // report lacks).
  struct ResolvedItems {
    uint64_t generation = UINT64_MAX;
    std::vector<const TnpqParamItem*> items;
    // The band's cell texts, lent to printed_ while it prints: a text
    // cell's text is written once, the other cells' for every print.
    std::vector<std::string> texts;
    std::vector<int> fieldAt;  // per cell, as ResolveCell keeps it
    bool numbersPages = false;  // a cell shows the page number
  };
  const std::vector<const TnpqParamItem*>& OutputItems();
  ResolvedItems& CellItems(const nrw::report::BandDef& band);
  ResolvedItems outputItems_;
  std::unordered_map<const nrw::report::BandDef*, ResolvedItems> cellItems_;
};
