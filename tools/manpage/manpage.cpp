// Writes the manual page porutanga(6) from the executable's own --help and
// --version, so that the two can never disagree.
//
//   manpage EXECUTABLE OUT.6
//
// The help text's layout is read as it is printed:
// - its first line "Usage: NAME ..." is the synopsis, and the second line of
//   --version the one-line description;
// - a blank line ends a paragraph; a paragraph of one line ending in ':' is
//   a heading;
// - a line indented by two with text again at column 24 is a term and its
//   description, continued by lines indented by 24; a term alone on its line
//   takes the description of the lines under it;
// - other indented lines (tables, examples) are kept as they are;
// - everything else is running text.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/shell_quote.hpp"

namespace {

constexpr size_t kTermIndent = 2;
constexpr size_t kDescriptionColumn = 24;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "manpage: %s\n", message.c_str());
  std::exit(1);
}

std::string output_of(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) fail("cannot run " + command);
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (::pclose(pipe) != 0) fail(command + " failed");
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Text as roff reads it literally: backslashes escaped, a dash that begins
// a word (an option's) as a minus sign, no line taken for a request.
std::string roff(std::string_view text) {
  std::string out;
  char previous = ' ';
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto lead = static_cast<unsigned char>(c);
    if (lead >= 0x80) {
      // Anything past ASCII as its code point: the page reads the same
      // whatever encoding the formatter expects.
      size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (i + length > text.size()) length = text.size() - i;
      unsigned code = lead & (0x7Fu >> length);
      for (size_t k = 1; k < length; ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
      }
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\[u%04X]", code);
      out += escape;
      i += length - 1;
      previous = 'x';
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (previous == ' ' || previous == '-' || previous == '(' ||
                            previous == '"' || previous == '[' || previous == '|')) {
      out += "\\-";
    } else {
      out += c;
    }
    previous = c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

size_t indent_of(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? line.size() : first;
}

bool is_continuation(const std::string& line) { return indent_of(line) == kDescriptionColumn; }

// A term with its description beside it.
bool is_item(const std::string& line) {
  return indent_of(line) == kTermIndent && line.size() > kDescriptionColumn &&
         line[kDescriptionColumn - 2] == ' ' && line[kDescriptionColumn - 1] == ' ' &&
         line[kDescriptionColumn] != ' ';
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void paragraph(const std::vector<std::string>& lines) {
    if (lines.size() == 1 && indent_of(lines[0]) == 0 && lines[0].ends_with(':')) {
      close_preformatted();
      out_ += ".SS " + roff(lines[0]) + "\n";
      after_heading_ = true;
      return;
    }
    if (!after_heading_) out_ += ".PP\n";
    after_heading_ = false;
    bool in_list = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const bool next_is_item = i + 1 < lines.size() && is_item(lines[i + 1]);
      const bool next_continues = i + 1 < lines.size() && is_continuation(lines[i + 1]);
      if (is_item(line)) {
        close_preformatted();
        out_ += (term_pending_ ? ".TQ\n" : ".TP\n");
        term_pending_ = false;
        out_ += "\\fB" + roff(trim(line.substr(0, kDescriptionColumn))) + "\\fR\n";
        out_ += roff(trim(line.substr(kDescriptionColumn))) + "\n";
        in_list = true;
      } else if (in_list && is_continuation(line)) {
        out_ += roff(trim(line)) + "\n";
      } else if (indent_of(line) == kTermIndent && (next_is_item || next_continues)) {
        // A term too long for its column: the description (or the next
        // term's, which it shares) follows.
        close_preformatted();
        out_ += ".TP\n\\fB" + roff(trim(line)) + "\\fR\n";
        term_pending_ = next_is_item;
        in_list = true;
      } else if (indent_of(line) > 0) {
        if (!preformatted_) out_ += in_list ? ".PP\n.nf\n" : ".nf\n";
        preformatted_ = true;
        in_list = false;
        out_ += roff(line) + "\n";
      } else {
        close_preformatted();
        if (in_list) out_ += ".PP\n";
        in_list = false;
        out_ += roff(line) + "\n";
      }
    }
    close_preformatted();
  }

 private:
  void close_preformatted() {
    if (preformatted_) out_ += ".fi\n";
    preformatted_ = false;
  }

  std::string& out_;
  bool preformatted_ = false;
  bool after_heading_ = true;  // the section's heading starts it
  bool term_pending_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) fail("usage: manpage EXECUTABLE OUT.6");
  const std::string executable = tools::shell_quote(argv[1]);
  const std::vector<std::string> help = lines_of(output_of(executable + " --help"));
  const std::vector<std::string> version = lines_of(output_of(executable + " --version"));
  constexpr std::string_view kUsage = "Usage: ";
  if (help.empty() || !help[0].starts_with(kUsage)) fail("--help does not begin with Usage:");
  if (version.size() < 2) fail("--version has no description line");

  const std::string usage = help[0].substr(kUsage.size());
  const std::string name = usage.substr(0, usage.find(' '));
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string summary = version[1];
  if (!summary.empty()) summary[0] = static_cast<char>(std::tolower(summary[0]));
  if (summary.ends_with('.')) summary.pop_back();

  std::string out;
  out += ".\\\" Made by tools/manpage from " + name +
         " --help and --version: change the help text, not this.\n";
  out += ".TH " + upper + " 6 \"\" \"" + roff(version[0]) + "\" \"Games\"\n";
  out += ".nh\n";
  out += ".SH NAME\n" + roff(name) + " \\- " + roff(summary) + "\n";
  out += ".SH SYNOPSIS\n.B " + roff(name) + "\n" + roff(trim(usage.substr(name.size()))) + "\n";
  out += ".SH DESCRIPTION\n";
  Writer writer(out);
  std::vector<std::string> paragraph;
  for (size_t i = 1; i <= help.size(); ++i) {
    if (i == help.size() || trim(help[i]).empty()) {
      if (!paragraph.empty()) writer.paragraph(paragraph);
      paragraph.clear();
    } else {
      paragraph.push_back(help[i]);
    }
  }

  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file.flush()) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
