#include "host/run/output_check.hpp"

#include "host/common/output_path.hpp"

namespace host {

namespace {

struct Identity {
  OutputPath where;
  const RunFile* file;
};

bool same(const OutputPath& a, const OutputPath& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace

Result<> check_overwritten(const std::vector<RunFile>& inputs,
                           const std::vector<RunFile>& outputs) {
  std::vector<Identity> read;
  for (const RunFile& input : inputs) read.push_back({resolve_output(input.name), &input});
  std::vector<Identity> written;
  for (const RunFile& output : outputs) {
    OutputPath where = resolve_output(output.name);
    if (!where.refusal.empty()) return Error{output.label + ": " + where.refusal};
    for (const Identity& input : read) {
      if (same(where, input.where)) {
        return Error{output.label + ": the same file as " + input.file->label +
                     ", which it would overwrite"};
      }
    }
    if (where.in_place) continue;
    for (const Identity& other : written) {
      if (same(where, other.where)) {
        return Error{output.label + ": the same file as " + other.file->label +
                     ": each output needs a file of its own"};
      }
    }
    written.push_back({where, &output});
  }
  return {};
}

}  // namespace host
