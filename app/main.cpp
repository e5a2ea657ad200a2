// The program entry: safe standard streams, the real window on SDL, then
// the game's own start-up.
#include <exception>

#include "app/kelvaro.h"
#include "platform/console.h"
#include "platform/sdl_backend.h"

int main() {
  GuardStandardStreams();
  try {
    TSdlBackend backend;
    TApplication application(backend);
    application.Initialize();
    application.CreateForm(Kelvaro);
    application.Run();
  } catch (const std::exception& error) {
    // Only a window system that cannot open a window ends up here.
    ReportStartFailure(error.what());
    return 1;
  }
  return 0;
}
