// The curve command: the difficulty curve of the stages as a PNG.
#include <cerrno>
#include <cstdlib>

#include "tools/stage/cli.h"
#include "tools/stage/curve.h"
#include "tools/png/png_file.h"
#include "tools/stage/preview.h"

namespace {

double PercentOf(const std::string& word) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(word.c_str(), &end);
  // A trailing sign as in "50%" is refused because end stops at it. The negated range also turns
  // away "nan", which strtod accepts.
  if (word.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 100)) {
    throw cli::TUsageError("a chance is a number of percent from 0 to 100, not '" + word + "'");
  }
  return value;
}

}  // namespace

// The order of the words is the stage order: the first chance belongs to stage 1. All are
// converted before anything is drawn, so a bad one leaves no picture written.
int cli::Curve(const TArgs& args) {
  if (args.words.empty() || !args.Has("-o")) throw TUsageError("curve takes the chance of each stage in percent and -o OUT.png");
  std::vector<double> percents;
  for (const std::string& word : args.words) percents.push_back(PercentOf(word));
  TBitmap picture(CurveWidth, CurveHeight);
  DrawCurve(picture, percents);
  WritePng(picture, CurveWidth, CurveHeight, args.Text("-o"));
  return 0;
}
