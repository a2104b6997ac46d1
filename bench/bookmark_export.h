// Makes large browser bookmark exports for the benchmark: nested folders of links with the
// attributes, favicon data and CR LF line ends a browser writes, the same bytes on every run.
#pragma once

#include <cstdint>
#include <filesystem>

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
