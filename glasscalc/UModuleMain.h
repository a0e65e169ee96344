// The process of a calculation module: the units started in their order, the main form
// run, the units stopped in reverse. The module's own program and the test modules share it.
#pragma once

#include <functional>

#include "platform/vcl/Forms.h"

// Starts the units (docs/architecture.md, start-up sequence), runs Body and stops them;
// answers Body's exit code.
int RunModuleProcess(const std::function<int()>& Body);

// Creates the main form F, runs the message loop until it closes and frees the form.
// What reaches here goes to the application's error display; the exit code is then 1.
template <typename F>
int RunMainForm() {
  F* form = nullptr;
  int exitCode = 0;
  try {
    Application->CreateForm(form);
    Application->Run();
  } catch (...) {
    Application->HandleException(Application);
    exitCode = 1;
  }
  delete form;
  return exitCode;
}
