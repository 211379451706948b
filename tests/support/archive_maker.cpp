/*
 * Builds zip, bzip2 and tar archives by handing the entries to a Python child process. The public
 * functions differ only in the kind and flag they pass to one helper, which writes each entry as a
 * numbered pair of files, runs the embedded script over them and deletes them again. A non-zero
 * exit status becomes an exception.
 */
#include "support/archive_maker.h"

#include <filesystem>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_dir.h"

namespace velra_test {

namespace {

// Reads the entry list from files beside the archive: <path>.parts/<i>.name
// and <i>.data, so that any bytes pass unchanged.
constexpr char kScript[] = R"PY(
import bz2, io, os, sys, tarfile, zipfile
kind, path, parts, stored = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
entries = []
i = 0
while os.path.exists(os.path.join(parts, f"{i}.name")):
    name = open(os.path.join(parts, f"{i}.name"), encoding="utf-8").read()
    data = open(os.path.join(parts, f"{i}.data"), "rb").read()
    entries.append((name, data))
    i += 1
if kind == "zip":
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED, allowZip64=True) as z:
        for name, data in entries:
            z.writestr(name, data)
elif kind == "bz2":
    with bz2.open(path, "wb") as out:
        out.write(entries[0][1])
else:
    with tarfile.open(path, "w:bz2") as t:
        for name, data in entries:
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
)PY";

void run(std::string const& kind, std::string const& path,
         std::vector<std::pair<std::string, std::string>> const& entries, bool stored) {
  const std::filesystem::path parts = path + ".parts";
  std::filesystem::create_directories(parts);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Two entries give 0.name, 0.data, 1.name and 1.data. Numbers keep the order and allow
    // duplicate names or names with slashes.
    writeFile(parts / (std::to_string(i) + ".name"), entries[i].first);
    writeFile(parts / (std::to_string(i) + ".data"), entries[i].second);
  }
  const int status = runProgram({"python3", "-c", kScript, kind, path, parts.string(), stored ? "1" : "0"});
  // Removed before the status is checked, so a failed run leaves no parts either. The script reads
  // on until a number is missing, so leftovers could join a later archive as extra entries.
  std::filesystem::remove_all(parts);
  if (status != 0) throw std::runtime_error("could not make the archive " + path);
}

}  // namespace

void makeZip(std::string const& path, std::vector<std::pair<std::string, std::string>> const& entries,
             bool stored) {
  run("zip", path, entries, stored);
}

void makeBz2(std::string const& path, std::string const& content) {
  // The bz2 branch writes just the content of the first entry, so the name goes unused.
  run("bz2", path, {{"", content}}, false);
}

void makeTarBz2(std::string const& path, std::vector<std::pair<std::string, std::string>> const& entries) {
  run("tar", path, entries, false);
}

}  // namespace velra_test
