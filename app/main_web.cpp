// The program entry in the browser: the game on the page's canvas. A file
// dropped onto the page ends the run; the game then starts again from the
// title, reading the folder that now holds the dropped file.
#include <cstdio>
#include <exception>

#include "app/kelvaro.h"
#include "platform/web.h"

int main() {
  try {
    do {
      TWebBackend backend;
      TApplication application(backend);
      application.Initialize();
      application.CreateForm(Kelvaro);
      application.Run();
    } while (TWebBackend::TakeRestartRequest());
  } catch (const std::exception& error) {
    // Only a page without a canvas ends up here.
    std::fprintf(stderr, "Kelvaro: %s\n", error.what());
    return 1;
  }
  return 0;
}
