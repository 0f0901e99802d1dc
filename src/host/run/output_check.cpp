/*
 * Resolves the inputs once, then takes the outputs in order and returns the first conflict as an
 * error naming both files by their labels. same() compares an output with each input, while
 * outputs are compared among themselves through a map keyed by identity_key(), so the two
 * functions must agree on what one file is.
 */
#include "host/run/output_check.hpp"

#include <string>
#include <unordered_map>

#include "host/common/output_path.hpp"

namespace host {

namespace {

struct Identity {
  OutputPath where;
  // Borrowed from the caller's `inputs`, for the label in a message.
  const RunFile* file;
};

bool same(const OutputPath& a, const OutputPath& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

// What same() compares, as one string: a script of many dumps is checked in
// time that grows with their number, not with its square.
std::string identity_key(const OutputPath& where) {
  // The leading word keeps a path from ever equalling a device and inode pair.
  if (!where.exists) return "name " + where.path;
  return "file " + std::to_string(where.device) + " " + std::to_string(where.inode);
}

}  // namespace

Result<> check_overwritten(const std::vector<RunFile>& inputs,
                           const std::vector<RunFile>& outputs) {
  std::vector<Identity> read;
  for (const RunFile& input : inputs) read.push_back({resolve_output(input.name), &input});
  std::unordered_map<std::string, const RunFile*> written;
  for (const RunFile& output : outputs) {
    OutputPath where = resolve_output(output.name);
    if (!where.refusal.empty()) return Error{output.label + ": " + where.refusal};
    for (const Identity& input : read) {
      if (same(where, input.where)) {
        return Error{output.label + ": the same file as " + input.file->label +
                     ", which it would overwrite"};
      }
    }
    // Skipped only after the comparison with the inputs, so an output written in place is still
    // refused when it is also an input.
    if (where.in_place) continue;
    // On a duplicate, emplace keeps the earlier entry, and `other` gives the output to name.
    const auto [other, first] = written.emplace(identity_key(where), &output);
    if (!first) {
      return Error{output.label + ": the same file as " + other->second->label +
                   ": each output needs a file of its own"};
    }
  }
  return {};
}

}  // namespace host
