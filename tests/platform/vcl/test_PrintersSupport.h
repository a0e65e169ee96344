// Printing in tests: a metafile device that fails on request, and the process's printer
// and print dialog replaced for a scope.
#pragma once

#include <memory>

#include "platform/vcl/Printers.h"

namespace printtest {

// Records jobs as metafiles; fails when asked at the start of job FailJob (counted from 1)
// or at the end of its page FailPage (counted from 1), as a spooler that went away does.
class FailingPrintTarget : public TMetafilePrintTarget {
 public:
  enum class Step { None, BeginDoc, EndPage };
  void FailAt(Step At, int Job, int Page = 1) {
    step_ = At;
    failJob_ = Job;
    failPage_ = Page;
  }
  void BeginDoc(const AnsiString& Title) override {
    ++jobs_;
    pages_ = 0;
    if (step_ == Step::BeginDoc && jobs_ == failJob_) throw EPrinter("Der Drucker antwortet nicht.");
    TMetafilePrintTarget::BeginDoc(Title);
  }
  void EndPage() override {
    ++pages_;
    if (step_ == Step::EndPage && jobs_ == failJob_ && pages_ == failPage_)
      throw EPrinter("Der Drucker antwortet nicht.");
    TMetafilePrintTarget::EndPage();
  }
  void Abort() override {
    ++aborts_;
    TMetafilePrintTarget::Abort();
  }
  // Jobs begun (failed ones too) and jobs aborted.
  int Jobs() const { return jobs_; }
  int Aborts() const { return aborts_; }

 private:
  Step step_ = Step::None;
  int failJob_ = 0, failPage_ = 0, jobs_ = 0, pages_ = 0, aborts_ = 0;
};

// For its life Printer() prints into a FailingPrintTarget and the print dialog answers
// Answer without showing itself (counting how often it was asked).
class ScopedPrinting {
 public:
  explicit ScopedPrinting(bool Answer = true) : answer_(Answer) {
    auto target = std::make_unique<FailingPrintTarget>();
    target_ = target.get();
    Printer()->SetTarget(std::move(target));
    old_ = SetPrintDialogRunner([this](TPrintDialog*) {
      ++asked_;
      return answer_;
    });
  }
  ~ScopedPrinting() {
    SetPrintDialogRunner(old_);
    Printer()->SetTarget(nullptr);
  }
  ScopedPrinting(const ScopedPrinting&) = delete;
  ScopedPrinting& operator=(const ScopedPrinting&) = delete;
  FailingPrintTarget* Target() const { return target_; }
  const std::vector<TPrintedDocument>& Documents() const { return target_->Documents(); }
  int Asked() const { return asked_; }

 private:
  bool answer_;
  int asked_ = 0;
  FailingPrintTarget* target_ = nullptr;
  TPrintDialogRunner old_;
};

}  // namespace printtest
