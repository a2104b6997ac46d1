// Makes large browser bookmark exports for the benchmark: nested folders of links with the
// attributes, favicon data and CR LF line ends a browser writes, the same bytes on every run;
// and large exports built of real ones, each repeated as many times as its size asks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The encoding an export is written in, as its META declares: UTF-8 as current browsers write
// it, UTF-8 without any META as some exporters write it, or a legacy encoding as older browsers
// on Western and Japanese systems wrote it. Each has its own words for titles; the rest of the
// file is the same.
enum class ExportEncoding { Utf8, Utf8Undeclared, Windows1252, ShiftJis };

// Writes an export holding `links` links to `path` (replacing it) and syncs it to disk, so that
// no writeback of it disturbs the timings. Returns its size in bytes; throws
// std::runtime_error when it cannot be written.
std::uint64_t writeBookmarkExport(const std::filesystem::path& path, std::uint64_t links,
                                  ExportEncoding encoding = ExportEncoding::Utf8);

// A real export to repeat: its name (that of its file without ".html"), its bytes as the file
// holds them, less a UTF-8 byte order mark at its start, and how far its lines move the
// nesting depth, counted line by line as the library counts it. A balanced export ends at -1:
// its last "</DL>" closes the list that the depth starts in.
struct SampleExport {
  std::string name;
  std::string bytes;
  int depthChange = 0;
};

// Reads the export `path`; throws std::runtime_error when it cannot be read or is empty.
SampleExport readSampleExport(const std::filesystem::path& path);

// Writes to `path` (replacing it) and syncs to disk one well-formed export made of `samples`,
// repeated in turn until the file holds at least `minimumBytes`. The header declares
// `charset` in a META, or nothing when it is empty. Each copy of a sample is a folder of its
// own at the top level, named after the sample and the copy's number, closed with as many
// list ends as leave the depth where the copy found it, so that the nesting of the whole
// export is that of a single sample however many copies it holds. Returns its size in bytes;
// throws std::runtime_error when it cannot be written.
std::uint64_t writeRepeatedExport(const std::filesystem::path& path,
                                  const std::vector<SampleExport>& samples,
                                  std::string_view charset, std::uint64_t minimumBytes);
