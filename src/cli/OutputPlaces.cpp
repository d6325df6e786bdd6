/*
 * Finds out, before a render starts, whether its outputs can be written. renderOutputPlaces turns
 * the options into a list of places, and checkOutputPlaces reduces each to one spelling, compares
 * it with the earlier ones and tests the folder that will receive it. Nothing is created here, and
 * the first problem ends the check.
 */
#include "cli/OutputPlaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/Commands.h"

namespace vexelon::cli {

namespace {

namespace fs = std::filesystem;

// The place itself, whatever way it was spelt: links resolved, no "." or "..", no trailing slash.
fs::path placeOf(const std::string& path) {
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and tidies the rest, so an output
  // not yet written has a place too.
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  // A trailing slash leaves an empty filename: "out/" becomes "out", so the two spellings compare
  // equal.
  if (p.has_parent_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

bool isFolder(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isThere(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The folder that will hold the output must be there (or, for a folder output, be makeable from
// the nearest one that is) and take new files.
Status checkFolder(const OutputPlace& out, fs::path folder) {
  // For a folder output a/b/c with just a there, this climbs from a/b to a. A file output does not
  // climb, so its missing folder is refused.
  while (!isThere(folder) && out.folder && folder.has_parent_path() &&
         folder.parent_path() != folder) {
    folder = folder.parent_path();
  }
  if (!isThere(folder))
    return makeError(out.path + ": the folder " + folder.string() + " is not there");
  if (!isFolder(folder)) return makeError(out.path + ": " + folder.string() + " is not a folder");
  // Adding an entry to a folder needs both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return makeError(out.path + ": cannot write in " + folder.string() + ": " +
                     std::strerror(errno));
  }
  return Ok{};
}

}  // namespace

Status checkOutputPlaces(const std::vector<OutputPlace>& outputs) {
  std::vector<fs::path> places;
  for (const OutputPlace& out : outputs) {
    const fs::path place = placeOf(out.path);
    // places and outputs share their index, since an output that passes adds exactly one place.
    for (size_t i = 0; i < places.size(); ++i) {
      if (places[i] == place) {
        return makeError(out.path + ": given to both " + outputs[i].option + " and " + out.option);
      }
    }
    places.push_back(place);
    if (out.folder) {
      if (isThere(place) && !isFolder(place)) return makeError(out.path + ": not a folder");
      // A folder output that exists must itself take files; one still to be made is judged from
      // its parent.
      if (isFolder(place)) {
        if (Status s = checkFolder(out, place); !s) return s;
        continue;
      }
    } else if (isFolder(place)) {
      return makeError(out.path + ": is a folder");
    }
    if (Status s = checkFolder(out, place.parent_path()); !s) return s;
  }
  return Ok{};
}

std::vector<OutputPlace> renderOutputPlaces(const RenderOptions& options) {
  std::vector<OutputPlace> places;
  // "-" is standard output, which has no place to check.
  if (!options.output.empty() && options.output != "-") places.push_back({options.output, "-o"});
  if (!options.svg.empty() && options.svg != "-") places.push_back({options.svg, "--svg"});
  if (!options.pdf.empty() && options.pdf != "-") {
    std::string ext = fs::path(options.pdf).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    places.push_back({options.pdf, "--pdf", ext != ".zip"});
  }
  return places;
}

}  // namespace vexelon::cli
