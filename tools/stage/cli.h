// The stage tool's command line: arguments, files, and the commands that
// main dispatches to.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "stage/game_record.h"

namespace cli {

// Thrown for a command line that cannot be understood. Since it derives from std::runtime_error, a
// handler that treats it apart must stand before one for the base class.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Positional words and --name value options, in any order.
struct TArgs {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;

  // Reads argv from index `from` on. An argument of two or more characters that starts with '-'
  // must be in `known`, so a lone "-" is a word but "-5" is refused as an unknown option. An
  // option takes the next argument whatever it looks like, and one given twice keeps the later
  // value.
  TArgs(int argc, char** argv, int from, const std::vector<std::string>& known) {
    for (int i = from; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.size() > 1 && arg[0] == '-') {
        if (std::find(known.begin(), known.end(), arg) == known.end()) throw TUsageError("unknown option " + arg);
        if (i + 1 >= argc) throw TUsageError(arg + " needs a value");
        options[arg] = argv[++i];
      } else {
        words.push_back(arg);
      }
    }
  }
  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Text(const std::string& name) const { return Has(name) ? options.at(name) : std::string(); }
  // The fallback is returned as it is, without a check against low and high.
  long long Number(const std::string& name, long long fallback, long long low, long long high) const {
    if (!Has(name)) return fallback;
    const std::string& text = options.at(name);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // An empty text needs its own test: strtoll then stops at the closing zero, just as after a
    // whole number. Trailing characters, as in "12x", leave end on the 'x'.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
      throw TUsageError(name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                        ", not '" + text + "'");
    }
    return value;
  }
};

inline std::string ReadText(const std::string& fileName) {
  // With an error code the folder test does not throw for a missing file, which then fails at the
  // open below with the usual message.
  std::error_code ignored;
  if (std::filesystem::is_directory(fileName, ignored))
    throw std::runtime_error(fileName + ": is a folder, not a file");
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error(fileName + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& fileName, const void* data, std::size_t size) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes what is still buffered, so a disk that fills up at the last moment also shows
  // in the test below.
  out.close();
  if (!out) throw std::runtime_error(fileName + ": cannot be written");
}

// The output goes to -o's file or to stdout.
inline void Emit(const TArgs& args, const std::string& text) {
  if (args.Has("-o")) {
    WriteFile(args.Text("-o"), text.data(), text.size());
  } else {
    std::cout << text;
  }
}

// The folder a written replay names for the stage files: --data as given, or
// the stage's folder as seen from where the replay will lie.
inline std::string ReplayDataLine(const TArgs& args, const std::filesystem::path& dataDir) {
  namespace fs = std::filesystem;
  if (args.Has("--data")) return args.Text("--data");
  // With -o out/a.txt and the data in stages, both under the current folder, the result is
  // "../stages".
  const fs::path home = args.Has("-o") ? fs::absolute(args.Text("-o")).parent_path() : fs::current_path();
  return fs::relative(fs::absolute(dataDir), home).string();
}

// "planet 3" or "planets 0, 4": the planets one press flips.
inline std::string PlanetsText(std::uint32_t mask) {
  std::string text;
  int count = 0;
  for (int i = 0; i < PlanetSlots; ++i) {
    // The count picks the separator here and the singular or plural word below; bits from
    // PlanetSlots up are ignored.
    if ((mask >> i & 1u) != 0) text += (count++ == 0 ? "" : ", ") + std::to_string(i);
  }
  return (count == 1 ? "planet " : "planets ") + text;
}

constexpr int ExitError = 1, ExitUnwinnable = 2, ExitGaveUp = 3;

int Dump(const TArgs& args);
int Build(const TArgs& args);
int Solve(const TArgs& args);
int Finish(const TArgs& args);
int Preview(const TArgs& args);
int Rate(const TArgs& args);
int Curve(const TArgs& args);
int Link(const TArgs& args);
int Names(const TArgs& args);

}  // namespace cli
