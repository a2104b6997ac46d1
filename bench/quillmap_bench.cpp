// quillmap_bench: times the conversion of large bookmark exports through the library's exported
// readAndWrite against a plain copy of the same file with dd, and reports the conversion's
// peak memory. Each conversion runs in a fresh child process that loads the library from the
// folder of this program, as the program that ships with the library does.
//
// For scale it also times a floor: a child process that only reads the export, finds every
// line end with memchr, and writes as many bytes as the page has, one megabyte at a time. No
// single-threaded conversion can be faster than that.
//
// The exports are synthesised in four encodings, and built of the real exports in the samples
// folder, repeated up to the same sizes, for the shapes that real browsers give their files.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bookmark_export.h"
#include "quillcore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRatioGoal = 1.5;
constexpr double kLegacyGoal = 3.0;  // a legacy export against a UTF-8 export of its size
constexpr long kMemoryGoalKiB = 1024;

// How a conversion child ends when it did not convert.
constexpr int kExitConversionFailed = 1;
constexpr int kExitNoLibrary = 2;
constexpr int kExitNoFunction = 3;

struct Options {
  int rounds = 5;
  bool small = true;
  bool large = true;
  bool synthetic = true;
  bool real = true;
  fs::path samples = QUILLMAP_SAMPLES_DIR;
  std::optional<fs::path> keep;
};

// A size of export: the links of a synthesised one, and the bytes that an export built of real
// ones reaches, about the size of the synthesised one.
struct SizeCase {
  const char* label;
  const char* file;  // in the names of its inputs
  std::uint64_t links;
  std::uint64_t bytes;
};

constexpr SizeCase kSmall{"20 MB", "20mb", 100'000, 20'000'000};
constexpr SizeCase kLarge{"200 MB", "200mb", 1'000'000, 200'000'000};

// The room the table gives a row's label, as in "200 MB real Mac x-mac-roman".
constexpr int kLabelWidth = 28;

// The encodings of the exports: UTF-8, the same UTF-8 without a META declaration (each line is
// then checked for being UTF-8), and the two legacy encodings whose lines are all decoded, a
// single-byte one and a multi-byte one.
struct EncodingCase {
  const char* name;  // empty for UTF-8, whose rows keep their plain labels
  ExportEncoding encoding;
};

constexpr const char* kUndeclared = "undeclared";

constexpr EncodingCase kEncodings[] = {{"", ExportEncoding::Utf8},
                                       {kUndeclared, ExportEncoding::Utf8Undeclared},
                                       {"windows-1252", ExportEncoding::Windows1252},
                                       {"Shift_JIS", ExportEncoding::ShiftJis}};

// How much slower than the declared one the undeclared UTF-8 export may convert: the two do
// the same work but for the check, so this only allows for the noise of a shared machine.
constexpr double kUndeclaredGoal = 1.05;

// The exports built of real ones, each from its samples (files NAME.html in the samples folder)
// repeated in turn: every copy a folder of its own, its depth balanced, up to the size of the
// row. An empty list takes every export in the folder, in the order of their names. The header
// declares `charset` in a META, or nothing when it is empty.
struct RealCase {
  const char* name;
  const char* charset;
  std::vector<std::string> samples;
};

const std::vector<RealCase>& realCases() {
  static const std::vector<RealCase> cases = {
      {"real Chrome", "UTF-8", {"chrome-1", "chrome-2"}},
      {"real Firefox", "UTF-8", {"firefox-1", "firefox-2"}},
      // Mozilla 1.x wrote short lines of a few attributes each, and so many of them to the
      // megabyte that its page, a longer tree line for each of them, outgrows the export.
      {"real Mozilla 1.x", "UTF-8", {"mozilla-1"}},
      // Declared as the first export, a Chrome one, declares itself; the Mac ones in it hold
      // bytes that are not UTF-8, as a file merged from several browsers' can.
      {"real all", "UTF-8", {}},
      // ASCII and UTF-8 without a declaration: each line is checked for UTF-8.
      {"real undeclared", "", {"netscape-1", "netscape-2", "ie-1", "safari-1"}},
      {"real Mac x-mac-roman", "x-mac-roman", {"icab-1", "ie-mac-1"}},
      // The same without a declaration: the lines with Mac bytes are not UTF-8, and are
      // decoded from windows-1252.
      {"real Mac undeclared", "", {"icab-1", "ie-mac-1"}},
  };
  return cases;
}

bool isUndeclared(const std::string& name) { return name == kUndeclared; }

// What one child process took.
struct Run {
  double seconds;
  long maxRssKiB;
};

struct Result {
  std::string label;
  const char* size;
  std::string name;   // the synthetic export's encoding (empty for UTF-8) or the real row's name
  bool real = false;  // built of real exports
  std::uint64_t inputBytes = 0;
  std::uint64_t outputBytes = 0;
  std::vector<double> conversion;
  std::vector<double> copy;
  std::vector<double> ratio;
  std::vector<double> floorRatio;
  long peakRssKiB = 0;
};

// The scratch folder: a fresh one under the temporary folder, removed at the end, or the one
// given with --keep, created if needed and left in place.
class WorkDir {
 public:
  explicit WorkDir(const std::optional<fs::path>& keep) : remove_(!keep) {
    if (keep) {
      fs::create_directories(*keep);
      path_ = fs::absolute(*keep);
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "quillmap_bench.XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a folder from " + pattern + ": " +
                               std::strerror(errno));
    }
    path_ = pattern;
  }
  ~WorkDir() {
    std::error_code ignored;
    if (remove_) fs::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool remove_;
};

constexpr const char* kUsage =
    "usage: quillmap_bench [--rounds N] [--sizes small|large|both]\n"
    "                      [--exports synthetic|real|all] [--samples DIR] [--keep DIR]\n"
    "  --rounds N     measured rounds per export, after one warm-up (default 5)\n"
    "  --sizes        which inputs: small (20 MB), large (200 MB) or both (default)\n"
    "  --exports      which exports: synthetic (generated in four encodings), real (built\n"
    "                 of the real exports in the samples folder) or all (default)\n"
    "  --samples DIR  the folder of real exports (default: the source tree's\n"
    "                 tests/data/samples)\n"
    "  --keep DIR     work in DIR and leave the generated inputs there\n";

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "quillmap_bench: %s\n%s", problem, kUsage);
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) usage(("missing value after " + name).c_str());
    std::string value = argv[++i];
    if (name == "--rounds") {
      char* end = nullptr;
      long rounds = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || rounds < 1 || rounds > 1000) usage("--rounds takes 1 to 1000");
      options.rounds = static_cast<int>(rounds);
    } else if (name == "--sizes") {
      if (value != "small" && value != "large" && value != "both") {
        usage("--sizes takes small, large or both");
      }
      options.small = value != "large";
      options.large = value != "small";
    } else if (name == "--exports") {
      if (value != "synthetic" && value != "real" && value != "all") {
        usage("--exports takes synthetic, real or all");
      }
      options.synthetic = value != "real";
      options.real = value != "synthetic";
    } else if (name == "--samples") {
      options.samples = value;
    } else if (name == "--keep") {
      options.keep = value;
    } else {
      usage(("unknown option " + name).c_str());
    }
  }
  return options;
}

double seconds(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

// Waits for `child`; its exit status goes to `status` and its peak resident memory (KiB) is
// returned.
long waitForChild(pid_t child, int& status) {
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  return usage.ru_maxrss;
}

// One conversion in a fresh child process, timed from fork to its end.
Run runConversion(const std::string& library, const std::string& input, const std::string& page,
                  const std::string& templatePath) {
  std::fflush(nullptr);
  Clock::time_point start = Clock::now();
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "quillmap_bench: %s\n", ::dlerror());
      ::_exit(kExitNoLibrary);
    }
    auto readAndWrite = reinterpret_cast<ReadAndWriteFunction>(::dlsym(handle, "readAndWrite"));
    if (readAndWrite == nullptr) ::_exit(kExitNoFunction);
    bool converted = readAndWrite(input.c_str(), page.c_str(), templatePath.c_str());
    ::_exit(converted ? 0 : kExitConversionFailed);
  }
  int status = 0;
  long maxRss = waitForChild(child, status);
  Clock::time_point end = Clock::now();

  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {seconds(start, end), maxRss};
  if (WIFSIGNALED(status)) {
    throw std::runtime_error("the conversion of " + input + " died of signal " +
                             std::to_string(WTERMSIG(status)));
  }
  switch (WEXITSTATUS(status)) {
    case kExitNoLibrary:
      throw std::runtime_error("cannot load " + library);
    case kExitNoFunction:
      throw std::runtime_error(library + " does not export readAndWrite");
    default:
      throw std::runtime_error("readAndWrite returned false for " + input);
  }
}

// The floor in a fresh child process, timed from fork to its end: reads `input` a megabyte at a
// time into a page-aligned buffer, as the conversion does, finds every LF in it with memchr, and
// writes the bytes read to `output` until `outputBytes` are written.
Run runFloor(const std::string& input, const std::string& output, std::uint64_t outputBytes) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::fflush(nullptr);
  Clock::time_point start = Clock::now();
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    void* buffer = nullptr;
    if (in < 0 || out < 0 || ::posix_memalign(&buffer, 4096, kChunk) != 0) ::_exit(1);
    char* bytes = static_cast<char*>(buffer);
    std::uint64_t left = outputBytes;
    std::size_t lines = 0;
    for (;;) {
      ssize_t got = ::read(in, bytes, kChunk);
      if (got < 0) ::_exit(1);
      if (got == 0) break;
      const char* end = bytes + got;
      for (const char* p = bytes;; ++lines) {
        const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lineFeed == nullptr) break;
        p = static_cast<const char*>(lineFeed) + 1;
      }
      auto now = static_cast<std::size_t>(std::min(left, static_cast<std::uint64_t>(got)));
      if (now > 0 && ::write(out, bytes, now) != static_cast<ssize_t>(now)) ::_exit(1);
      left -= now;
    }
    ::_exit(lines > 0 && ::close(out) == 0 ? 0 : 1);
  }
  int status = 0;
  long maxRss = waitForChild(child, status);
  Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the floor run failed on " + input);
  }
  return {seconds(start, end), maxRss};
}

// One copy of `input` to `copy` by dd through user space, timed from its start to its end.
Run runCopy(const std::string& input, const std::string& copy) {
  std::string inArg = "if=" + input;
  std::string outArg = "of=" + copy;
  std::string program = "/bin/dd";
  std::string blockSize = "bs=1M";
  std::string quiet = "status=none";
  char* argv[] = {program.data(),   inArg.data(), outArg.data(),
                  blockSize.data(), quiet.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  std::fflush(nullptr);
  Clock::time_point start = Clock::now();
  pid_t child = 0;
  int error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    throw std::runtime_error("cannot run /bin/dd: " + std::string(std::strerror(error)));
  int status = 0;
  long maxRss = waitForChild(child, status);
  Clock::time_point end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("dd failed to copy " + input);
  }
  return {seconds(start, end), maxRss};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One export to measure: its size and name, and how its input is written.
struct Case {
  SizeCase size;
  std::string name;  // as in Result
  bool real;
  fs::path input;
  std::function<void(const fs::path&)> write;
};

// Warms the page cache with one conversion and one copy, then alternates the two `rounds`
// times, removing their files after each.
Result measure(const Case& c, const fs::path& dir, const fs::path& binDir, int rounds) {
  const std::string library = (binDir / "libquillcore.so").string();
  const std::string templatePath = (binDir / "source_normal.htm").string();
  const fs::path& input = c.input;
  const fs::path page = dir / ("page_" + input.stem().string() + ".htm");
  const fs::path copy = dir / ("copy_" + input.filename().string());

  Result result;
  result.size = c.size.label;
  result.name = c.name;
  result.real = c.real;
  result.label = c.size.label;
  if (!c.name.empty()) result.label += " " + c.name;
  result.inputBytes = fs::file_size(input);
  for (int round = 0; round <= rounds; ++round) {
    Run conversion = runConversion(library, input.string(), page.string(), templatePath);
    std::error_code missing;
    std::uintmax_t pageBytes = fs::file_size(page, missing);
    if (missing || pageBytes == 0) {
      throw std::runtime_error("readAndWrite reported success but " + page.string() +
                               (missing ? " is missing" : " is empty"));
    }
    Run copyRun = runCopy(input.string(), copy.string());
    fs::remove(page);
    fs::remove(copy);
    Run floorRun = runFloor(input.string(), copy.string(), pageBytes);
    fs::remove(copy);
    std::fprintf(stderr, "  %-*s %-8s conversion %.3f s (%ld KiB), copy %.3f s, floor %.3f s\n",
                 kLabelWidth, result.label.c_str(),
                 round == 0 ? "warm-up" : ("round " + std::to_string(round)).c_str(),
                 conversion.seconds, conversion.maxRssKiB, copyRun.seconds, floorRun.seconds);
    if (round == 0) continue;
    result.outputBytes = pageBytes;
    result.conversion.push_back(conversion.seconds);
    result.copy.push_back(copyRun.seconds);
    result.ratio.push_back(conversion.seconds / copyRun.seconds);
    result.floorRatio.push_back(floorRun.seconds / copyRun.seconds);
    result.peakRssKiB = std::max(result.peakRssKiB, conversion.maxRssKiB);
  }
  return result;
}

// The synthesised UTF-8 result of the same size as the synthesised `r`, or nullptr.
const Result* utf8Twin(const std::vector<Result>& results, const Result& r) {
  if (r.real) return nullptr;
  for (const Result& other : results) {
    if (!other.real && other.name.empty() && std::string_view(other.size) == r.size) {
      return &other;
    }
  }
  return nullptr;
}

// One goal line per synthesised result whose encoding `counts`: its conversion time against
// that of the UTF-8 export of its size, within `goal` times.
template <typename Counts>
void printAgainstUtf8(const std::vector<Result>& results, double goal, Counts counts) {
  for (const Result& r : results) {
    const Result* twin = utf8Twin(results, r);
    if (twin == nullptr || !counts(r.name)) continue;
    double ratio = median(r.conversion) / median(twin->conversion);
    std::printf("  %-*s %.2f times  %s\n", kLabelWidth, r.label.c_str(), ratio,
                ratio <= goal ? "PASS" : "MISS");
  }
}

void printRatioGoal(const Result& r) {
  double ratio = median(r.ratio);
  std::printf("  %-*s ratio %.2f  %s\n", kLabelWidth, r.label.c_str(), ratio,
              ratio <= kRatioGoal ? "PASS" : "MISS");
}

void printReport(const std::vector<Result>& results, int rounds) {
  bool synthetic =
      std::any_of(results.begin(), results.end(), [](const Result& r) { return !r.real; });
  bool real = std::any_of(results.begin(), results.end(), [](const Result& r) { return r.real; });
  std::printf(
      "\nquillmap_bench: readAndWrite in a fresh process against dd bs=1M, "
      "medians of %d rounds, page cache warm\n\n",
      rounds);
  std::printf("%-*s %14s %14s %13s %11s %8s %14s %12s %8s\n", kLabelWidth, "export", "input bytes",
              "output bytes", "conversion", "copy", "ratio", "peak RSS", "floor ratio", "vs UTF-8");
  for (const Result& r : results) {
    const Result* twin = utf8Twin(results, r);
    std::printf("%-*s %14ju %14ju %11.3f s %9.3f s %8.2f %10ld KiB %12.2f", kLabelWidth,
                r.label.c_str(), static_cast<std::uintmax_t>(r.inputBytes),
                static_cast<std::uintmax_t>(r.outputBytes), median(r.conversion), median(r.copy),
                median(r.ratio), r.peakRssKiB, median(r.floorRatio));
    if (twin != nullptr) {
      std::printf(" %8.2f\n", median(r.conversion) / median(twin->conversion));
    } else {
      std::printf(" %8s\n", "-");
    }
  }
  std::printf(
      "\nfloor: one thread that reads 1 MB at a time, finds every line end with memchr and "
      "writes\nas many bytes as the page has, against the same copy\n");
  if (synthetic) {
    std::printf(
        "vs UTF-8: the conversion's time against that of the UTF-8 export of the same size\n");
  }
  if (real) {
    std::printf(
        "real: the real exports of the samples folder repeated to the size, each copy a "
        "folder\nof its own\n");
  }

  if (synthetic) {
    std::printf(
        "\nGoal: UTF-8 conversion no slower than 1.5 times the copy (median ratio <= %.1f)\n",
        kRatioGoal);
    for (const Result& r : results) {
      if (!r.real && r.name.empty()) printRatioGoal(r);
    }
    std::printf(
        "Goal: a legacy export converts within %.0f times the time of a UTF-8 export of its "
        "size\n",
        kLegacyGoal);
    printAgainstUtf8(results, kLegacyGoal,
                     [](const std::string& name) { return !name.empty() && !isUndeclared(name); });
    std::printf(
        "Goal: UTF-8 without a declaration converts no slower than declared UTF-8 (within %.2f "
        "times, for noise)\n",
        kUndeclaredGoal);
    printAgainstUtf8(results, kUndeclaredGoal, isUndeclared);
  } else {
    std::printf("\n");
  }
  if (real) {
    std::printf(
        "Goal: each export built of real ones converts at 200 MB no slower than 1.5 times the "
        "copy (median ratio <= %.1f)\n",
        kRatioGoal);
    bool measured = false;
    for (const Result& r : results) {
      if (!r.real || std::string_view(r.size) != kLarge.label) continue;
      printRatioGoal(r);
      measured = true;
    }
    if (!measured) std::printf("  not measured: needs --sizes large or both\n");
  }
  std::printf(
      "Goal: peak memory of the 20 MB and 200 MB conversions of each export within 1 MB "
      "(%ld KiB) of each other\n",
      kMemoryGoalKiB);
  bool compared = false;
  for (const Result& large : results) {
    if (std::string_view(large.size) != kLarge.label) continue;
    for (const Result& small : results) {
      if (std::string_view(small.size) != kSmall.label || small.name != large.name ||
          small.real != large.real) {
        continue;
      }
      long difference = std::labs(large.peakRssKiB - small.peakRssKiB);
      std::printf("  %-*s difference %ld KiB  %s\n", kLabelWidth,
                  large.name.empty() ? "UTF-8" : large.name.c_str(), difference,
                  difference <= kMemoryGoalKiB ? "PASS" : "MISS");
      compared = true;
    }
  }
  if (!compared) std::printf("  not measured: needs --sizes both\n");
}

// The sample exports of `row` from `dir`, read whole. Throws std::runtime_error, naming what is
// missing, when the folder or a sample is not there.
std::vector<SampleExport> readSamples(const fs::path& dir, const RealCase& row) {
  if (!fs::is_directory(dir)) {
    throw std::runtime_error("the samples folder " + dir.string() +
                             " is missing: name the folder of real exports with --samples DIR");
  }
  std::vector<fs::path> files;
  if (row.samples.empty()) {
    // The golden pages beside the exports end in ".htm" and are left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      if (entry.is_regular_file() && entry.path().extension() == ".html") {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      throw std::runtime_error("the samples folder " + dir.string() + " holds no export (*.html)");
    }
  } else {
    for (const std::string& name : row.samples) {
      fs::path file = dir / (name + ".html");
      if (!fs::is_regular_file(file)) {
        throw std::runtime_error("the sample export " + file.string() + " (for the row \"" +
                                 row.name + "\") is missing");
      }
      files.push_back(file);
    }
  }
  std::vector<SampleExport> samples;
  for (const fs::path& file : files) samples.push_back(readSampleExport(file));
  return samples;
}

// The part of an input's file name that tells a real row's export: "real Mac x-mac-roman"
// becomes "real_mac_x_mac_roman".
std::string fileTag(std::string_view name) {
  std::string tag;
  for (char c : name) {
    bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    tag += alphanumeric ? static_cast<char>(c | (c >= 'A' && c <= 'Z' ? 0x20 : 0)) : '_';
  }
  return tag;
}

int runBenchmark(const Options& options) {
  const fs::path binDir = fs::read_symlink("/proc/self/exe").parent_path();
  for (const char* name : {"libquillcore.so", "source_normal.htm"}) {
    if (!fs::exists(binDir / name)) {
      throw std::runtime_error((binDir / name).string() + " is missing: build the project first");
    }
  }
  if (::access("/bin/dd", X_OK) != 0) throw std::runtime_error("/bin/dd is missing");

  // Every sample is read before anything is written, so that a missing one stops the run at
  // once. The cases below keep references into this list, which does not grow after.
  std::vector<std::vector<SampleExport>> realSamples;
  if (options.real) {
    for (const RealCase& row : realCases()) {
      realSamples.push_back(readSamples(options.samples, row));
    }
  }

  WorkDir dir(options.keep);
  std::vector<SizeCase> sizes;
  if (options.small) sizes.push_back(kSmall);
  if (options.large) sizes.push_back(kLarge);
  std::vector<Case> cases;
  if (options.synthetic) {
    for (const EncodingCase& encoding : kEncodings) {
      std::string suffix = *encoding.name == '\0' ? "" : std::string("_") + encoding.name;
      for (const SizeCase& size : sizes) {
        std::string stem = std::string("bookmarks_") + size.file;
        cases.push_back({size, encoding.name, false, dir.path() / (stem + suffix + ".html"),
                         [size, encoding](const fs::path& path) {
                           std::fprintf(stderr, "quillmap_bench: writing %s (%ju links)\n",
                                        path.c_str(), static_cast<std::uintmax_t>(size.links));
                           writeBookmarkExport(path, size.links, encoding.encoding);
                         }});
      }
    }
  }
  for (std::size_t i = 0; i < realSamples.size(); ++i) {
    const RealCase& row = realCases()[i];
    const std::vector<SampleExport>& samples = realSamples[i];
    for (const SizeCase& size : sizes) {
      std::string stem = std::string("bookmarks_") + size.file + "_";
      cases.push_back({size, row.name, true, dir.path() / (stem + fileTag(row.name) + ".html"),
                       [size, &row, &samples](const fs::path& path) {
                         std::string names;
                         for (const SampleExport& sample : samples) {
                           names += (names.empty() ? "" : ", ") + sample.name + " (depth change " +
                                    std::to_string(sample.depthChange) + ")";
                         }
                         std::fprintf(
                             stderr, "quillmap_bench: writing %s (%s repeated to %ju bytes)\n",
                             path.c_str(), names.c_str(), static_cast<std::uintmax_t>(size.bytes));
                         writeRepeatedExport(path, samples, row.charset, size.bytes);
                       }});
    }
  }

  // All inputs first, so that every conversion child starts from the same parent.
  for (const Case& c : cases) c.write(c.input);
  std::vector<Result> results;
  for (const Case& c : cases) results.push_back(measure(c, dir.path(), binDir, options.rounds));
  printReport(results, options.rounds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parseOptions(argc, argv);
  try {
    return runBenchmark(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quillmap_bench: %s\n", error.what());
    return 1;
  }
}
