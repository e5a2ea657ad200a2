// The curve command: the difficulty curves of the stages as a PNG, one line
// for each hand, given as J:P,P,... (the chances in percent of stage 1, 2,
// ... with presses up to J frames off).
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "tools/png/png_file.h"
#include "tools/stage/cli.h"
#include "tools/stage/curve.h"
#include "tools/stage/forgiveness.h"
#include "tools/stage/preview.h"

namespace {

// The whole word must be a number. strtod also accepts "nan" and "inf"; the negated range refuses
// both.
double PercentOf(const std::string& word) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 100)) {
    throw cli::TUsageError("a chance is a number of percent from 0 to 100, not '" + word + "'");
  }
  return value;
}

// "2:90,75.5" becomes jitter 2 with 90 % for stage 1 and 75.5 % for stage 2.
TCurve CurveOf(const std::string& word) {
  const std::size_t colon = word.find(':');
  const std::string hand = word.substr(0, colon);
  char* end = nullptr;
  const long jitter = std::strtol(hand.c_str(), &end, 10);
  // Without a colon, `hand` is the whole word, so the colon is tested by itself. Overflow needs no
  // errno test: strtol then returns its largest or smallest value, which the range refuses.
  if (colon == std::string::npos || hand.empty() || *end != '\0' || jitter < 1 || jitter > MaxJitter) {
    throw cli::TUsageError("a curve is J:P,P,... with J from 1 to " + std::to_string(MaxJitter) +
                           " frames and the chance of each stage in percent, not '" + word + "'");
  }
  TCurve curve;
  curve.jitter = static_cast<int>(jitter);
  // getline gives no empty last piece, so the added comma makes "1:90," or "1:" yield an empty
  // chance, which PercentOf refuses.
  std::istringstream chances(word.substr(colon + 1) + ",");
  for (std::string chance; std::getline(chances, chance, ',');) curve.percents.push_back(PercentOf(chance));
  return curve;
}

}  // namespace

int cli::Curve(const TArgs& args) {
  if (args.words.empty() || !args.Has("-o")) {
    throw TUsageError("curve takes the chance of each stage for each hand, as J:P,P,..., and -o OUT.png");
  }
  // DrawCurves checks this as well, but would raise std::invalid_argument instead of a usage
  // error.
  if (args.words.size() > static_cast<std::size_t>(MaxCurves))
    throw TUsageError("curve draws at most " + std::to_string(MaxCurves) + " curves");
  std::vector<TCurve> curves;
  // All words are parsed before anything is drawn or written, so a bad one leaves an existing
  // output file untouched.
  for (const std::string& word : args.words) curves.push_back(CurveOf(word));
  TBitmap picture(CurveWidth, CurveHeight);
  DrawCurves(picture, curves);
  WritePng(picture, CurveWidth, CurveHeight, args.Text("-o"));
  return 0;
}
