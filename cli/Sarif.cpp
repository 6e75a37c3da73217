// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sarif.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace quorvel {

// Each byte outside the kept set is encoded on its own, so a UTF-8 character of two bytes becomes
// two escapes. For example, "a b.c" gives "a%20b.c".
std::string PathUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);  // "./src/a.c" is "src/a.c" to a reader of the log
  std::string uri = rest.starts_with('/') ? "file://" : "";
  for (const char ch : rest) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

void WriteSarif(std::ostream& out, const std::vector<Diagnostic>& diagnostics, const std::string& toolVersion) {
  using json = nlohmann::ordered_json;
  // rules follows the order of AllChecks, so a ruleIndex of i points at the i-th rule written
  // below.
  const std::vector<CheckInfo>& checks = AllChecks();
  // Any severity other than Error is written as "warning".
  auto level = [](Severity s) { return s == Severity::Error ? "error" : "warning"; };
  json rules = json::array();
  for (const CheckInfo& c : checks)
    rules.push_back({{"id", std::string(c.Name)},
                     {"shortDescription", {{"text", std::string(c.Summary)}}},
                     {"defaultConfiguration", {{"level", level(c.Level)}}}});
  json results = json::array();
  for (const Diagnostic& d : diagnostics) {
    json result = {{"ruleId", d.Check}};
    // A diagnostic whose check matches no name gets no ruleIndex. When names repeat, the last
    // match wins because the loop does not stop.
    for (std::size_t i = 0; i < checks.size(); ++i)
      if (checks[i].Name == d.Check) result["ruleIndex"] = i;
    result["level"] = level(d.Level);
    result["message"] = {{"text", d.Text}};
    result["locations"] = json::array({{{"physicalLocation",
                                         {{"artifactLocation", {{"uri", PathUri(d.Path)}}},
                                          {"region", {{"startLine", d.Line}, {"startColumn", d.Column}}}}}}});
    results.push_back(std::move(result));
  }
  json run = {{"tool",
               {{"driver",
                 {{"name", "quorvel-convert"},
                  {"version", toolVersion},
                  {"informationUri", "https://www.gnu.org/licenses/gpl-3.0.html"},
                  {"rules", std::move(rules)}}}}},
              {"columnKind", "unicodeCodePoints"},
              {"results", std::move(results)}};
  json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
              {"version", "2.1.0"},
              {"runs", json::array({std::move(run)})}};
  // Two-space indent, with non-ASCII characters left as they are. Invalid UTF-8 in a message or
  // path is replaced instead of making dump throw.
  out << log.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace quorvel
